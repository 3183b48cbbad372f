#include "platform/fake/fake_desktop.h"

#include <cmath>

namespace platform::fake {

std::optional<std::string> FakeFiles::readWholeFile(const std::string& path) {
  ++reads;
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes;
}

std::optional<std::string> FakeFiles::readFileUpTo(const std::string& path, size_t maxBytes) {
  auto bytes = readWholeFile(path);
  if (bytes && bytes->size() > maxBytes) return std::nullopt;
  return bytes;
}

std::optional<double> FakeFiles::modificationDate(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second.modified;
}

bool FakeFiles::writeAtomically(const std::string& path, std::string_view bytes) {
  writtenPaths.push_back(path);
  if (failWrites) return false;
  files_[path] = File{std::string(bytes), clock_.wallTime(), nextInode_++};
  ++writeCount;
  return true;
}

void FakeFiles::put(const std::string& path, std::string bytes, std::optional<double> modifiedWall) {
  files_[path] = File{std::move(bytes), modifiedWall.value_or(clock_.wallTime()), nextInode_++};
}

void FakeFiles::remove(const std::string& path) { files_.erase(path); }

void FakeFiles::overwriteInPlace(const std::string& path, std::string bytes) {
  auto it = files_.find(path);
  if (it != files_.end()) it->second.bytes = std::move(bytes);
}

std::optional<std::string> FakeFiles::contents(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes;
}

std::optional<FileStamp> FakeFiles::stamp(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  const double modified = it->second.modified;
  const double whole = std::floor(modified);
  return FileStamp{1, it->second.inode, static_cast<int64_t>(it->second.bytes.size()), static_cast<int64_t>(whole),
                   static_cast<int64_t>((modified - whole) * 1e9), modified};
}

void FakeFiles::setModificationDate(const std::string& path, double wall) {
  auto it = files_.find(path);
  if (it != files_.end()) it->second.modified = wall;
}

void FakeProcesses::sleepMicroseconds(uint64_t us) {
  sleeps.push_back(us);
  clock_.advance(static_cast<double>(us) / 1e6);
}

std::optional<std::string> FakeProcesses::environment(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

FakeDesktop::FakeDesktop()
    : platform_{application, input, accessibility, workspace, remoteRelays, files, clock, processes, output, diagnostics} {}

std::shared_ptr<FakeScreen> FakeDesktop::addStandardScreen() {
  return application.addScreen({0, 0, 1440, 900}, {0, 0, 1440, 875});
}

}  // namespace platform::fake
