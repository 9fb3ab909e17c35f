// The memory of targets too slow for an I/O thread: how long it holds, how it grows with overruns in a
// row and stops growing, and that an answer in time forgets.
#include "http/slow_targets.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = http::SlowTargets::Clock;

TEST(SlowTargets, RemembersLongerForEachOverrunInARowUpToTheLongest) {
    http::SlowTargets slow(50ms, 400ms);
    const auto t0 = Clock::now();
    const std::string target = "/pessoafj?Raz%C3%A3o=A*";
    EXPECT_FALSE(slow.remembered(target, t0));

    // Each overrun, met when the previous memory ran out, holds twice as long: 50, 100, 200, then 400
    // twice (the longest).
    auto now = t0;
    for (const auto held : {50ms, 100ms, 200ms, 400ms, 400ms}) {
        slow.remember(target, now);
        EXPECT_TRUE(slow.remembered(target, now + 1ms));
        EXPECT_TRUE(slow.remembered(target, now + held - 1ms)) << held.count();
        EXPECT_FALSE(slow.remembered(target, now + held)) << held.count();
        now += held;
    }
    // Another target is not concerned.
    EXPECT_FALSE(slow.remembered("/categeqp", now - 1ms));

    // An answer in time forgets the target: its next overrun counts as the first.
    slow.forget(target);
    EXPECT_FALSE(slow.remembered(target, now - 1ms));
    slow.remember(target, now);
    EXPECT_TRUE(slow.remembered(target, now + 49ms));
    EXPECT_FALSE(slow.remembered(target, now + 50ms));
}

TEST(SlowTargets, ForgettingAnUnknownTargetLeavesTheOthers) {
    http::SlowTargets slow;
    const auto now = Clock::now();
    slow.remember("/bancos", now);
    slow.forget("/bairros");
    EXPECT_TRUE(slow.remembered("/bancos", now + 10ms));
}

} // namespace
