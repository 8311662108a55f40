// Signal<...>: tokens, emitting while handlers come and go, scoped connections, connection lists.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/event/signal.h"

namespace {

using engine::Connection;
using engine::ScopedConnection;
using engine::Signal;
using Trace = std::vector<std::string>;

// Appends rather than prepends: g++ 12 -O2 misreports "text" + std::string as -Wrestrict.
std::string Tagged(std::string text, int n) {
  text += std::to_string(n);
  return text;
}

TEST(Signal, EmitsToHandlersInOrderUntilDisconnected) {
  Signal<int> s;
  Trace trace;
  const Connection a = s.Connect([&](int n) { trace.push_back(Tagged("a", n)); });
  // The returned token is dropped, yet the handler still runs for 1 and 2: a plain Connection only
  // names a handler, and losing it disconnects nothing.
  s.Connect([&](int n) { trace.push_back(Tagged("b", n)); });
  EXPECT_TRUE(a);
  s.Emit(1);
  s.Disconnect(a);
  s.Disconnect(a);             // twice is harmless
  s.Disconnect(Connection{});  // so is an empty token
  s(2);
  EXPECT_EQ(trace, Trace({"a1", "b1", "b2"}));
  EXPECT_EQ(s.size(), 1u);
  s.DisconnectAll();
  EXPECT_TRUE(s.empty());
}

TEST(Signal, HandlersMayConnectAndDisconnectDuringEmit) {
  Signal<> s;
  Trace trace;
  // Both tokens are declared ahead of the lambdas, which capture them by reference and read them
  // only once Emit runs, after the assignments.
  Connection self;
  Connection later;
  self = s.Connect([&] {
    trace.push_back("removes itself and a later one");
    s.Disconnect(self);
    s.Disconnect(later);
  });
  s.Connect([&] {
    trace.push_back("connects");
    for (int i = 0; i < 64; ++i) s.Connect([&] { trace.push_back("new"); });
  });
  later = s.Connect([&] { trace.push_back("removed before its turn"); });
  s.Emit();
  EXPECT_EQ(trace, Trace({"removes itself and a later one", "connects"}));
  trace.clear();
  s.Emit();
  // The first handler and the later one are gone, leaving the connecting handler and its 64
  // additions. The 64 more it connects in this emit wait again, or the count would be higher.
  ASSERT_EQ(trace.size(), 1u + 64u);
  EXPECT_EQ(trace.back(), "new");
}

TEST(Signal, DisconnectAllDuringANestedEmit) {
  Signal<int> s;
  Trace trace;
  s.Connect([&](int depth) {
    trace.push_back(Tagged("first ", depth));
    if (depth == 0) s.Emit(1);
  });
  s.Connect([&](int depth) {
    trace.push_back(Tagged("second ", depth));
    // This runs first inside the nested Emit(1), while Emit(0) is still at its first handler. When
    // control returns there, the outer emit must notice the removal and skip "second 0".
    s.DisconnectAll();
  });
  s.Emit(0);
  EXPECT_EQ(trace, Trace({"first 0", "first 1", "second 1"}));
  EXPECT_TRUE(s.empty());
}

TEST(Signal, ScopedConnectionDisconnectsWhenItEnds) {
  Signal<> s;
  int calls = 0;
  {
    ScopedConnection<> scoped(s, s.Connect([&] { ++calls; }));
    s.Emit();
  }
  s.Emit();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(s.empty());
}

TEST(Signal, ScopedConnectionMovesAndResets) {
  Signal<> s;
  int first = 0;
  int second = 0;
  ScopedConnection<> outer;
  {
    ScopedConnection<> a(s, s.Connect([&] { ++first; }));
    // The token must leave a here. If a kept it, the end of the block would disconnect the handler
    // and first would stay 0.
    outer = std::move(a);
  }
  s.Emit();
  EXPECT_EQ(first, 1) << "the moved-from connection disconnected";

  ScopedConnection<> b(s, s.Connect([&] { ++second; }));
  outer = std::move(b);  // drops the first connection
  s.Emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  ScopedConnection<> moved(std::move(outer));
  // The second Reset has nothing left to disconnect and must do nothing, as must the destructors
  // of the emptied connections.
  moved.Reset();
  moved.Reset();
  s.Emit();
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(s.empty());
}

}  // namespace

TEST(Signal, ConnectionsTakeBackHandlersOfEverySignalTogether) {
  Signal<> plain;
  Signal<std::string, int> tagged;
  Signal<> other;
  int calls = 0;
  other.Connect([&] { ++calls; });
  {
    // Declared after the signals, so the list ends while they are still alive to be disconnected
    // from.
    engine::Connections listening;
    listening.Connect(plain, [&] { ++calls; });
    listening.Connect(tagged, [&](const std::string&, int n) { calls += n; });
    plain.Emit();
    tagged.Emit("x", 10);
    EXPECT_EQ(calls, 11);
    listening.DisconnectAll();
    plain.Emit();
    EXPECT_EQ(calls, 11);
    // DisconnectAll leaves the list usable, and this late connection gives its destructor
    // something to remove.
    listening.Connect(plain, [&] { ++calls; });
  }
  plain.Emit();
  tagged.Emit("x", 10);
  EXPECT_EQ(calls, 11) << "the last connection goes when the list ends";
  EXPECT_TRUE(plain.empty());
  EXPECT_TRUE(tagged.empty());
  other.Emit();
  EXPECT_EQ(calls, 12) << "connections made elsewhere stay";
}
