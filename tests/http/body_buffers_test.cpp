// Kept answer bodies: which are kept, which one a take gets, and when they are freed.
#include "http/body_buffers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using http::BodyBuffers;
constexpr std::size_t kBig = BodyBuffers::kMinKept;

std::string with_room(std::size_t bytes, char fill = 'x') {
    std::string s;
    s.reserve(bytes);
    s.assign(bytes / 2, fill);
    return s;
}

TEST(BodyBuffers, TakeGetsTheSmallestKeptBodyThatFitsEmpty) {
    BodyBuffers buffers;
    for (const std::size_t room : {3 * kBig, 2 * kBig, 4 * kBig})
        buffers.give_back(with_room(room));
    const std::string body = buffers.take(2 * kBig);
    EXPECT_TRUE(body.empty());
    EXPECT_GE(body.capacity(), 2 * kBig);
    EXPECT_LT(body.capacity(), 3 * kBig);
    EXPECT_GE(buffers.take(3 * kBig + 1).capacity(), 4 * kBig);
    EXPECT_LT(buffers.take(3 * kBig).capacity(), 4 * kBig); // the 3 × one, still kept
}

TEST(BodyBuffers, SmallBodiesAndBodiesBeyondTheBoundAreNotKept) {
    BodyBuffers buffers;
    std::string small = with_room(kBig / 2);
    buffers.give_back(std::move(small));
    EXPECT_EQ(small.capacity(), std::string().capacity()); // its storage went, whatever happened
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::nothing_kept);

    const std::size_t room = BodyBuffers::kMaxKept / 3 + 1;
    std::set<const char*> given;
    for (int i = 0; i < 3; ++i) {
        std::string body = with_room(room);
        if (i < 2) given.insert(body.data());
        buffers.give_back(std::move(body));
    }
    // Two fit in the bound: they are what the next takes get. The third was freed: nothing else is kept.
    const std::string first = buffers.take(room), second = buffers.take(room);
    EXPECT_GE(first.capacity(), room);
    EXPECT_GE(second.capacity(), room);
    EXPECT_EQ(std::set({first.data(), second.data()}), given);
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::in_use);
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::nothing_kept);
    EXPECT_GE(buffers.take(room).capacity(), room); // a fresh one
}

TEST(BodyBuffers, AMissFreesTheSmallerOnes) {
    BodyBuffers buffers;
    buffers.give_back(with_room(kBig));
    buffers.give_back(with_room(2 * kBig));
    EXPECT_GE(buffers.take(3 * kBig).capacity(), 3 * kBig); // none fits: both smaller ones go
    buffers.take(kBig);                                     // so this one is fresh too
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::in_use);
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::nothing_kept);
}

TEST(BodyBuffers, FreedOnceNothingIsTakenForAWhile) {
    BodyBuffers buffers;
    buffers.give_back(buffers.take(2 * kBig));
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::in_use); // taken since the last look
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::freed);
    EXPECT_EQ(buffers.release_if_idle(), BodyBuffers::Idle::nothing_kept);
}

} // namespace
