// File permissions as an ordinary user sees them, also when the tests run as root: the effective
// user and groups become those of "nobody" for the scope, so that a folder or file without write
// permission refuses writes. Nothing changes for an ordinary user.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace zebri::testing {

class Unprivileged {
 public:
  static constexpr uid_t kNobody = 65534;

  Unprivileged() {
    if (geteuid() != 0) return;
    groups_.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
    const int count = getgroups(static_cast<int>(groups_.size()), groups_.data());
    groups_.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
    const gid_t nobody = kNobody;
    active_ = true;
    if (setgroups(1, &nobody) != 0 || setegid(kNobody) != 0 || seteuid(kNobody) != 0) restore();
  }
  ~Unprivileged() { restore(); }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

 private:
  void restore() {
    if (!active_) return;
    active_ = false;
    if (seteuid(0) == 0 && setegid(0) == 0) setgroups(groups_.size(), groups_.data());
  }

  std::vector<gid_t> groups_;
  bool active_ = false;
};

}  // namespace zebri::testing
