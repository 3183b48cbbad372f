/* watchpane window list: the two requests `watchpane restore` needs of GNOME Shell under
 * Wayland, where the compositor lists no windows to an ordinary client and refuses their
 * activation (focus-stealing prevention). Exported on the Shell's own session-bus connection
 * (org.gnome.Shell) at one object path; nothing else of the Shell is reachable through it.
 *
 * GNOME 43 and 44 load extensions in this form (init() returning enable/disable). */
'use strict';

const { GLib, Gio, Meta } = imports.gi;
const Main = imports.ui.main;

const OBJECT_PATH = '/org/gnome/Shell/Extensions/Watchpane';
const INTERFACE = `
<node>
  <interface name="org.gnome.Shell.Extensions.Watchpane">
    <!-- The person's windows, bottom of the stack first: id, process id, title, the window's
         app id (Wayland) or class (X), the GTK application id, the Flatpak id, and whether it
         has the focus. -->
    <method name="ListWindows">
      <arg type="a(tussssb)" direction="out" name="windows"/>
    </method>
    <!-- Activates a window that ListWindows listed (its workspace first, un-minimised);
         false when no such window is there now. -->
    <method name="ActivateWindow">
      <arg type="t" direction="in" name="id"/>
      <arg type="b" direction="out" name="activated"/>
    </method>
  </interface>
</node>`;

// Application windows only: no menus, tooltips, the Shell's own surfaces or override-redirect
// windows.
const LISTED_TYPES = [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG,
    Meta.WindowType.UTILITY];

function listedWindows() {
    const windows = global.display.list_all_windows().filter(
        w => !w.is_override_redirect() && LISTED_TYPES.includes(w.get_window_type()));
    return global.display.sort_windows_by_stacking(windows);
}

class WindowList {
    ListWindows() {
        const focus = global.display.get_focus_window();
        return listedWindows().map(w => [w.get_id(), Math.max(0, w.get_pid()), w.get_title() || '',
            w.get_wm_class() || '',
            w.get_gtk_application_id() || '', w.get_sandboxed_app_id() || '', w === focus]);
    }

    ActivateWindow(id) {
        const window = listedWindows().find(w => w.get_id() === id);
        if (!window)
            return false;
        // As the Shell's own window switcher does: a request of the Shell itself, which
        // focus-stealing prevention lets through.
        Main.activateWindow(window, global.display.get_current_time_roundtrip());
        if (Main.overview.visible) {
            // Leaving the overview gives the focus back to the window it had before: once it has
            // gone, the window is activated again.
            const handler = Main.overview.connect('hidden', () => {
                Main.overview.disconnect(handler);
                GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
                    if (listedWindows().includes(window))
                        Main.activateWindow(window, global.display.get_current_time_roundtrip());
                    return GLib.SOURCE_REMOVE;
                });
            });
        }
        return true;
    }
}

class Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, new WindowList());
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
    }

    disable() {
        if (this._exported) {
            this._exported.unexport();
            this._exported = null;
        }
    }
}

function init() {
    return new Extension();
}
