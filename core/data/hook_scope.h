#pragma once
// A replaceable hook of this layer (log sink, clocks, message sink, ...) put in for a scope: the
// hook in force before comes back when the scope ends, however it ends, so that a test or an
// unattended run cannot leave its replacement behind.

#include <utility>

namespace data {

// `Install` puts a hook in and answers the one it replaces (the library's set_... functions).
template <class Hook, Hook (*Install)(Hook)>
class HookScope {
 public:
  explicit HookScope(Hook hook) : previous_(Install(std::move(hook))) {}
  ~HookScope() { Install(std::move(previous_)); }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

 private:
  Hook previous_;
};

}  // namespace data
