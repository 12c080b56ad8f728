#include "cli/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace ordavex {

std::string ModuleFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    throw ModuleError("cannot find the program's own file (/proc/self/exe): " + ec.message());
  }
  return (self.parent_path() / ORDAVEX_MODULE_DIR).lexically_normal().string();
}

void* LoadModuleEntry(const std::string& name, const char* entry, bool global) {
  const std::string file = (std::filesystem::path(ModuleFolder()) / (name + ".so")).string();
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    throw ModuleError("cannot load the program's library \"" + file +
                      "\": " + (reason != nullptr ? reason : "unknown reason"));
  }
  ::dlerror();
  void* address = ::dlsym(handle, entry);
  if (address == nullptr) {
    const char* reason = ::dlerror();
    throw ModuleError("the library \"" + file + "\" is not this program's (no " + entry +
                      (reason != nullptr ? std::string(": ") + reason : std::string()) + ")");
  }
  return address;
}

}  // namespace ordavex
