#pragma once

#include <functional>
#include <optional>

namespace kelmar::testing {

/// The user and group an unprivileged child runs as (nobody, nogroup).
constexpr int kUnprivilegedId = 65534;

/// Runs `body` in a forked child that has dropped to the unprivileged user and group, and gives
/// the child's exit status: what `body` returned (0-253), 255 when it threw, 128 + the signal
/// when it crashed. Gives nullopt when this process cannot drop privileges (not root).
std::optional<int> RunAsUnprivilegedUser(const std::function<int()>& body);

}  // namespace kelmar::testing
