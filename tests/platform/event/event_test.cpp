// Event<...>: persistent calls first, then runtime listeners in order; identified member
// listeners; listeners that change the list during Invoke; copies.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/event/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/destroy.h"
#include "support/world.h"

namespace {

using engine::ArgValue;
using engine::Event;
using engine::PersistentCall;
using Trace = std::vector<std::string>;

// Appends rather than prepends: g++ 12 -O2 misreports "text" + std::string as -Wrestrict.
std::string Tagged(std::string text, int n) {
  text += std::to_string(n);
  return text;
}

// Each method notes its call in the trace shared by the whole test, marked with the target's tag.
// The pointer has to be set before the first call, which Make takes care of.
struct Target : engine::Behaviour {
  Trace* trace = nullptr;
  std::string tag;
  void Hit() { trace->push_back(tag + ":hit"); }
  void Other() { trace->push_back(tag + ":other"); }
  void Count(int n) { trace->push_back(tag + Tagged(":", n)); }
};

// What content binds: the target's method, fed the constant argument or the event's own.
void NotePersistent(const PersistentCall& call, const ArgValue& dynamic) {
  // The cast relies on Persistent accepting nothing but a Target as the call's target.
  auto* t = static_cast<Target*>(call.target.GetObject());
  const ArgValue& arg =
      std::holds_alternative<std::monostate>(call.argument) ? dynamic : call.argument;
  // Stays "none" when there is neither a constant nor an event argument, as with Event<>.
  // Otherwise at most one of the checks below matches, because a variant holds one alternative at
  // a time.
  std::string text = "none";
  if (const int* i = std::get_if<int>(&arg)) text = std::to_string(*i);
  // std::to_string prints six decimals, so 0.5 appears in the trace as 0.500000.
  if (const float* f = std::get_if<float>(&arg)) text = std::to_string(*f);
  if (const bool* b = std::get_if<bool>(&arg)) text = *b ? "true" : "false";
  if (const std::string* s = std::get_if<std::string>(&arg)) text = *s;
  t->trace->push_back(t->tag + ":persistent(" + text + ")");
}

// Builds by hand what scene text would configure. Leaving out the constant means the call receives
// the event's own argument.
PersistentCall Persistent(Target* target, ArgValue constant = {}) {
  PersistentCall call;
  call.target = engine::RefBase(target);
  // NotePersistent does not read the name; the call goes through the invoke pointer below.
  call.methodName = "Note";
  call.argument = std::move(constant);
  call.invoke = &NotePersistent;
  return call;
}

class EventTest : public engine::testing::WorldTest {
 protected:
  Target* Make(const char* tag) {
    auto* t = world.Add<Target>(tag);
    t->trace = &trace;
    t->tag = tag;
    return t;
  }
  Trace trace;
};

TEST_F(EventTest, PersistentCallsRunFirstThenListenersInOrder) {
  Target* a = Make("a");
  Target* b = Make("b");
  Event<> ev;
  ev.AddListener([&] { trace.push_back("lambda"); });
  ev.AddListener(b, &Target::Hit);
  ev.AddListener(a, &Target::Hit);
  ev.persistentCalls().push_back(Persistent(a));  // configured after the listeners, still first
  ev.persistentCalls().push_back(Persistent(b));
  ev.Invoke();
  EXPECT_EQ(trace, Trace({"a:persistent(none)", "b:persistent(none)", "lambda", "b:hit", "a:hit"}));
  EXPECT_EQ(ev.PersistentCount(), 2);
  // The two kinds are counted apart: the two persistent calls are not part of the three listeners.
  EXPECT_EQ(ev.ListenerCount(), 3);
}

TEST_F(EventTest, PersistentCallGetsItsConstantOrTheEventArgument) {
  Target* t = Make("t");
  Event<int> counted;
  counted.persistentCalls().push_back(Persistent(t));
  // The constant wins over the event's argument: Invoke(4) gives 4 for the call above and 9 for
  // this one.
  counted.persistentCalls().push_back(Persistent(t, 9));
  counted.Invoke(4);
  Event<bool> flagged;
  flagged.persistentCalls().push_back(Persistent(t));
  flagged.Invoke(true);
  Event<std::string> named;
  named.persistentCalls().push_back(Persistent(t));
  named.Invoke("pear");
  Event<float> scaled;
  scaled.persistentCalls().push_back(Persistent(t));
  scaled.Invoke(0.5f);
  EXPECT_EQ(trace, Trace({"t:persistent(4)", "t:persistent(9)", "t:persistent(true)",
                          "t:persistent(pear)", "t:persistent(0.500000)"}));
}

TEST_F(EventTest, RemoveAllListenersKeepsPersistentCalls) {
  Target* t = Make("t");
  Event<> ev;
  ev.persistentCalls().push_back(Persistent(t));
  ev.AddListener(t, &Target::Hit);
  ev.AddListener([&] { trace.push_back("lambda"); });
  ev.RemoveAllListeners();
  ev.Invoke();
  EXPECT_EQ(trace, Trace({"t:persistent(none)"}));
  EXPECT_EQ(ev.PersistentCount(), 1);
  EXPECT_EQ(ev.ListenerCount(), 0);
}

TEST_F(EventTest, RemovingAndAddingABindingAgainLeavesExactlyOne) {
  Target* a = Make("a");
  Target* b = Make("b");
  Event<> ev;
  ev.AddListener(a, &Target::Hit);
  ev.AddListener(a, &Target::Other);
  ev.AddListener(b, &Target::Hit);
  // A binding is identified by owner and method together. Adding it again puts it at the end, so
  // a's Hit now runs after b's, although it was first at the start.
  ev.RemoveListener(a, &Target::Hit);
  ev.AddListener(a, &Target::Hit);
  ev.Invoke();
  EXPECT_EQ(trace, Trace({"a:other", "b:hit", "a:hit"}))
      << "only (a, Hit) goes: the same method on b and another method on a stay";
  EXPECT_EQ(ev.ListenerCount(), 3);
}

TEST_F(EventTest, ListenersByIdAndWithArguments) {
  Target* t = Make("t");
  Event<int> ev;
  // A lambda has no owner and method to be found by, so the returned id is the way to remove it.
  const engine::ListenerId id = ev.AddListener([&](int n) { trace.push_back(std::to_string(n)); });
  ev.AddListener(t, &Target::Count);
  ev.Invoke(3);
  ev.RemoveListener(id);
  ev.Invoke(5);
  EXPECT_EQ(trace, Trace({"3", "t:3", "t:5"}));
}

TEST_F(EventTest, ListenerAndPersistentCallOfADestroyedOwnerAreSkipped) {
  Target* gone = Make("gone");
  Target* kept = Make("kept");
  Event<> ev;
  ev.persistentCalls().push_back(Persistent(gone));
  ev.AddListener(gone, &Target::Hit);
  ev.AddListener(kept, &Target::Hit);
  // Takes effect at once, so the Invoke below already meets a dead owner. The plain Destroy
  // further down is deferred, which is why it needs a Step first.
  engine::DestroyImmediate(gone->gameObject());
  ev.Invoke();
  EXPECT_EQ(trace, Trace({"kept:hit"}));

  engine::Destroy(kept->gameObject());
  world.Step();
  trace.clear();
  ev.Invoke();
  EXPECT_TRUE(trace.empty());
}

TEST_F(EventTest, ListenersMayChangeTheListDuringInvoke) {
  Event<> ev;
  // Both ids are declared before the listeners because the first lambda captures them by
  // reference. They are read during Invoke, by which time both have been assigned.
  engine::ListenerId self;
  engine::ListenerId later;
  self = ev.AddListener([&] {
    trace.push_back("removes itself and a later one");
    ev.RemoveListener(self);
    ev.RemoveListener(later);
  });
  ev.AddListener([&] {
    trace.push_back("adds");
    // Enough additions to move the list while it is being walked.
    for (int i = 0; i < 64; ++i) ev.AddListener([&] { trace.push_back("added"); });
  });
  later = ev.AddListener([&] { trace.push_back("removed before its turn"); });
  ev.Invoke();
  EXPECT_EQ(trace, Trace({"removes itself and a later one", "adds"}))
      << "listeners added during Invoke wait for the next one";
  trace.clear();
  ev.Invoke();
  // The first Invoke left the "adds" listener and its 64 additions. This round runs those 65,
  // while the 64 added during it wait.
  ASSERT_EQ(trace.size(), 1u + 64u);
  EXPECT_EQ(trace.front(), "adds");
  // One "adds" listener plus two rounds of 64. The two removed listeners no longer count.
  EXPECT_EQ(ev.ListenerCount(), 1 + 128);
}

TEST_F(EventTest, RemoveAllDuringInvokeStopsTheRestAndNestedInvokeIsSafe) {
  Event<int> ev;
  ev.AddListener([&](int depth) {
    trace.push_back(Tagged("first ", depth));
    if (depth == 0) ev.Invoke(1);
  });
  ev.AddListener([&](int depth) {
    trace.push_back(Tagged("second ", depth));
    if (depth == 1) ev.RemoveAllListeners();
  });
  ev.AddListener([&](int depth) { trace.push_back(Tagged("third ", depth)); });
  ev.Invoke(0);
  // Invoke(0) runs the first listener, which starts Invoke(1) before the outer walk goes on. There
  // the second listener clears the list, which ends the inner walk before the third and also keeps
  // the outer walk from reaching the second and third with depth 0.
  EXPECT_EQ(trace, Trace({"first 0", "first 1", "second 1"}));
  EXPECT_EQ(ev.ListenerCount(), 0);
}

TEST_F(EventTest, CopiesCarryPersistentCallsButNotListeners) {
  Target* t = Make("t");
  Event<> original;
  original.persistentCalls().push_back(Persistent(t));
  original.AddListener(t, &Target::Hit);

  Event<> copied(original);
  Event<> assigned;
  // Gives the target of the assignment a listener of its own, to show that assigning drops it as
  // well as not bringing over the original's.
  assigned.AddListener(t, &Target::Other);
  assigned = original;
  // Loops over pointers, since iterating over the events by value would test further copies.
  for (Event<>* ev : {&copied, &assigned}) {
    trace.clear();
    ev->Invoke();
    EXPECT_EQ(trace, Trace({"t:persistent(none)"}));
    EXPECT_EQ(ev->PersistentCount(), 1);
    EXPECT_EQ(ev->ListenerCount(), 0);
  }
  trace.clear();
  // Copying from the original must not have taken its listener away.
  original.Invoke();
  EXPECT_EQ(trace, Trace({"t:persistent(none)", "t:hit"}));
}

TEST_F(EventTest, MovedEventsKeepTheirListeners) {
  Target* t = Make("t");
  std::vector<Event<>> slots(1);
  slots[0].persistentCalls().push_back(Persistent(t));
  slots[0].AddListener(t, &Target::Hit);
  // A vector copies its elements while growing if their move constructor may throw, and a copied
  // Event has no listeners. The Hit in the trace below therefore also shows that the growth moved
  // the event.
  for (int i = 0; i < 16; ++i) slots.emplace_back();  // grows, moving the first event
  Event<> moved(std::move(slots[0]));
  moved.Invoke();
  EXPECT_EQ(trace, Trace({"t:persistent(none)", "t:hit"}));
  // After the moves the binding can still be found by its owner and method.
  moved.RemoveListener(t, &Target::Hit);
  EXPECT_EQ(moved.ListenerCount(), 0);
}

}  // namespace
