// The GNOME Shell extension's window list as restore reads it off the session bus: the fields in
// their order, and a reply of another shape (an older or foreign extension) read as no list.
#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include "platform/wayland/gnome_shell_windows.h"

using platform::wayland_impl::shellWindowsFrom;

namespace {

struct Row {
  dbus_uint64_t id;
  dbus_uint32_t pid;
  const char *title, *appId, *gtkId, *flatpak;
  dbus_bool_t focused;
};

// A method return whose one argument is a(tussssb) of the rows; not `complete`: the same rows
// under another struct shape (the last field left out).
DBusMessage* reply(const std::vector<Row>& rows, bool complete = true) {
  DBusMessage* m = dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN);
  DBusMessageIter args, array;
  dbus_message_iter_init_append(m, &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, complete ? "(tussssb)" : "(tussss)", &array);
  for (const Row& r : rows) {
    DBusMessageIter entry;
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT64, &r.id);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT32, &r.pid);
    for (const char* s : {r.title, r.appId, r.gtkId, r.flatpak}) dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &s);
    if (complete) dbus_message_iter_append_basic(&entry, DBUS_TYPE_BOOLEAN, &r.focused);
    dbus_message_iter_close_container(&array, &entry);
  }
  dbus_message_iter_close_container(&args, &array);
  return m;
}

TEST(GnomeShellWindows, ReadsEachWindowsFieldsInOrder) {
  DBusMessage* m = reply({{7, 1200, "Notes — Shopping", "two_windows_app.py", "org.example.Notes", "", FALSE},
                          {9, 0, "", "", "", "com.example.Chat", TRUE},
                          {11, 0xffffffffu, "X", "Xterm", "", "", FALSE}});
  DBusMessageIter args;
  ASSERT_TRUE(dbus_message_iter_init(m, &args));
  auto windows = shellWindowsFrom(args);
  dbus_message_unref(m);
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 3u);
  const auto& a = (*windows)[0];
  EXPECT_EQ(a.id, 7u);
  EXPECT_EQ(a.pid, 1200);
  EXPECT_EQ(a.title, "Notes — Shopping");
  EXPECT_EQ(a.appId, "two_windows_app.py");
  EXPECT_EQ(a.gtkApplicationId, "org.example.Notes");
  EXPECT_FALSE(a.focused);
  EXPECT_EQ((*windows)[1].flatpakId, "com.example.Chat");
  EXPECT_TRUE((*windows)[1].focused);
  // A process id no process can have reads as unknown.
  EXPECT_EQ((*windows)[2].pid, 0);
}

TEST(GnomeShellWindows, AReplyOfAnotherShapeIsNoList) {
  DBusMessage* m = reply({{7, 1, "t", "a", "g", "f", FALSE}}, false);
  DBusMessageIter args;
  ASSERT_TRUE(dbus_message_iter_init(m, &args));
  EXPECT_FALSE(shellWindowsFrom(args));
  dbus_message_unref(m);

  m = dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN);
  const char* text = "windows";
  dbus_message_append_args(m, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  ASSERT_TRUE(dbus_message_iter_init(m, &args));
  EXPECT_FALSE(shellWindowsFrom(args));
  dbus_message_unref(m);

  // No windows at all is a list, an empty one.
  m = reply({});
  ASSERT_TRUE(dbus_message_iter_init(m, &args));
  auto none = shellWindowsFrom(args);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  dbus_message_unref(m);
}

}  // namespace
