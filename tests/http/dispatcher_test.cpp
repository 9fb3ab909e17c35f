// Where requests are answered: the gate on requests in processing, the answer budget, the inline try
// under a deadline and what a decline teaches, all on a clock the test moves.
#include "http/dispatcher.h"

#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using http::Blocking;
using http::Dispatcher;
using Place = Dispatcher::Place;
using Decline = http::Decline;

struct Fixture {
    explicit Fixture(Dispatcher::Limits limits) : dispatcher(limits, clock) {}
    std::shared_ptr<testing_support::ManualClock> clock = std::make_shared<testing_support::ManualClock>();
    Dispatcher dispatcher;
};

Dispatcher::Limits limits(int max_in_flight, std::size_t answer_budget,
                          std::chrono::microseconds inline_budget) {
    return {max_in_flight, answer_budget, inline_budget};
}

TEST(Dispatcher, RefusesPastTheGateUntilARequestFinishes) {
    Fixture f(limits(2, 1000, 1ms));
    EXPECT_EQ(f.dispatcher.admit(Blocking::yes, "/bancos").place, Place::workers);
    EXPECT_EQ(f.dispatcher.admit(Blocking::no, "/ping").place, Place::here);
    // Full: even a request that never waits is refused, and a refusal takes no place.
    for (const auto blocking : {Blocking::no, Blocking::rarely, Blocking::yes})
        EXPECT_EQ(f.dispatcher.admit(blocking, "/ping").place, Place::busy);
    EXPECT_EQ(f.dispatcher.in_flight(), 2);
    f.dispatcher.finished();
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, "/categeqp").place, Place::here);
    EXPECT_EQ(f.dispatcher.admit(Blocking::no, "/ping").place, Place::busy);
}

TEST(Dispatcher, AnswersWaitingPastTheBudgetRefuseOnlyWorkThatMayWait) {
    Fixture f(limits(32, 1000, 1ms));
    f.dispatcher.hold_answer(600);
    f.dispatcher.hold_answer(400);
    EXPECT_EQ(f.dispatcher.admit(Blocking::yes, "/bancos").place, Place::workers); // at the budget, not past
    f.dispatcher.finished();
    f.dispatcher.hold_answer(1);
    EXPECT_EQ(f.dispatcher.admit(Blocking::yes, "/bancos").place, Place::busy);
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, "/categeqp").place, Place::busy);
    EXPECT_EQ(f.dispatcher.admit(Blocking::no, "/ping").place, Place::here);
    f.dispatcher.finished();
    EXPECT_EQ(f.dispatcher.in_flight(), 0);
    // An answer written gives its bytes back.
    f.dispatcher.release_answer(600);
    EXPECT_EQ(f.dispatcher.answer_bytes(), 401u);
    EXPECT_EQ(f.dispatcher.admit(Blocking::yes, "/bancos").place, Place::workers);
}

TEST(Dispatcher, ListsAreTriedHereUnderADeadlineAndATooSlowOneGoesToTheWorkersForAWhile) {
    Fixture f(limits(32, 1000, 2ms));
    f.clock->advance(1h);
    const auto start = f.clock->now();
    const std::string slow = "/pessoafj?Raz%C3%A3o=A*";

    auto tried = f.dispatcher.admit(Blocking::rarely, slow);
    ASSERT_EQ(tried.place, Place::here);
    ASSERT_TRUE(tried.deadline);
    EXPECT_EQ(tried.deadline->at, start + 2ms);
    EXPECT_FALSE(f.dispatcher.answered_here(slow, tried, Decline::too_slow));

    // Remembered for 50 ms from the try: straight to the workers meanwhile, other targets unaffected.
    f.clock->advance(49ms);
    const auto sent = f.dispatcher.admit(Blocking::rarely, slow);
    EXPECT_EQ(sent.place, Place::workers);
    EXPECT_FALSE(sent.deadline);
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, "/categeqp").place, Place::here);
    f.clock->advance(1ms);
    tried = f.dispatcher.admit(Blocking::rarely, slow);
    EXPECT_EQ(tried.place, Place::here);

    // Overrunning again in a row: remembered twice as long. An answer in time then forgets the target.
    EXPECT_FALSE(f.dispatcher.answered_here(slow, tried, Decline::too_slow));
    f.clock->advance(99ms);
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, slow).place, Place::workers);
    f.clock->advance(1ms);
    tried = f.dispatcher.admit(Blocking::rarely, slow);
    EXPECT_TRUE(f.dispatcher.answered_here(slow, tried, Decline::no));
    tried = f.dispatcher.admit(Blocking::rarely, slow);
    EXPECT_FALSE(f.dispatcher.answered_here(slow, tried, Decline::too_slow));
    f.clock->advance(50ms);
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, slow).place, Place::here);

    // A decline for want of a connection says nothing of the target's speed: tried here next time too.
    tried = f.dispatcher.admit(Blocking::rarely, "/bairros");
    EXPECT_FALSE(f.dispatcher.answered_here("/bairros", tried, Decline::not_now));
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, "/bairros").place, Place::here);
}

TEST(Dispatcher, WithoutAnInlineBudgetOnlyWhatNeverWaitsRunsHere) {
    Fixture f(limits(32, 1000, 0us));
    EXPECT_EQ(f.dispatcher.admit(Blocking::rarely, "/categeqp").place, Place::workers);
    EXPECT_EQ(f.dispatcher.admit(Blocking::yes, "/bancos").place, Place::workers);
    const auto here = f.dispatcher.admit(Blocking::no, "/ping");
    EXPECT_EQ(here.place, Place::here);
    EXPECT_FALSE(here.deadline);
    EXPECT_TRUE(f.dispatcher.answered_here("/ping", here, Decline::no));
    // Declined by a step that would wait (a password's slow hash): on to the workers.
    EXPECT_FALSE(f.dispatcher.answered_here("/ping", here, Decline::not_now));
}

} // namespace
