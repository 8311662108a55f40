/*
 * Plays sequences along their own timeline and carries out the control operations on tweens. A
 * sequence is a record whose side data holds items sorted by start; EvaluateSequence steps its
 * children through Goto, so they need no lane of their own. The controls take a tween off its fast
 * lane, then change its record, and the frame update acts on the result. Controls that may run
 * callbacks hold a Busy, which puts off freeing slots until they end.
 */
#include <algorithm>

#include "platform/runtime/log.h"
#include "platform/tween/tween_system.h"

// Sections: sequences / control.

namespace engine::tween {

// ---------------------------------------------------------------------------------------------
// Sequences: items sorted by start time. Forwards, items are visited in order so that chained
// tweens read the end of the one before; backwards, in reverse. Callbacks run forwards only.
// ---------------------------------------------------------------------------------------------

void TweenSystem::EvaluateSequence(std::uint32_t slot, double time, int loop) {
  const std::uint32_t generation = records_[slot].generation;
  Cold& c = *ColdAt(records_[slot].cold);  // stable: side records never move
  if (loop != c.lastLoop) {
    // The inner call gets the old loop number, so it skips this block and cannot recurse further;
    // it takes the children back to 0. Then -1 makes items at 0 count as not yet reached. Yoyo
    // needs no rewind, as its next loop runs back from the end.
    if (loop > c.lastLoop && records_[slot].loopType != LoopType::Yoyo && c.lastTime >= 0.0) {
      EvaluateSequence(slot, 0.0, c.lastLoop);  // rewind the children for the new loop
      if (!Alive(slot, generation)) return;
      c.lastTime = -1.0;
    }
    c.lastLoop = loop;
  }
  const double last = c.lastTime;
  // Stored before the walk: a callback that restarts the sequence sets lastTime to -1, and a later
  // write would undo that.
  c.lastTime = time;
  if (time >= last) {
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      SequenceItem& item = c.items[i];
      if (item.child == kNone) {
        // The window excludes last and includes time, so a callback at 1.0 fires in the step from
        // 0.8 to 1.0 and not again in the one from 1.0 to 1.2.
        if (item.callback && last < item.start && item.start <= time) {
          item.callback();
          if (!Alive(slot, generation)) return;
        }
        continue;
      }
      if (!Alive(item.child, item.childGeneration)) continue;
      // Steps a child until it has been taken to its end. With start 1 and span 2, a step from 0.9
      // to 3.5 clamps to 2, its exact end; the next step passes it over because 3.5 is not below
      // 3.
      if (time >= item.start && last < item.start + item.span) {
        Goto(item.child, std::min(time - item.start, item.span));
        if (!Alive(slot, generation)) return;
      }
    }
  } else {
    // Of two children on one target, the earlier must write last, so that rewinding leaves the
    // value from before both.
    for (std::size_t i = c.items.size(); i-- > 0;) {
      SequenceItem& item = c.items[i];
      if (item.child == kNone || !Alive(item.child, item.childGeneration)) continue;
      if (last > item.start && time < item.start + item.span) {
        Goto(item.child, std::max(time - item.start, 0.0));
        if (!Alive(slot, generation)) return;
      }
    }
  }
}

bool TweenSystem::AddToSequence(std::uint32_t seq, std::uint32_t child, double start, bool join) {
  Record& s = records_[seq];
  Record& r = records_[child];
  if (seq == child || (s.flags & kStarted) || r.parent != kNone || (r.flags & kStarted)) {
    Log::Error("Tween: a tween can join one sequence, before either has started");
    return false;
  }
  Demote(child);
  // The lane becomes a hole instead of being erased, since a frame update may be walking lanes_ by
  // index; that pass skips holes and compacts afterwards.
  if (r.activePos != kNone) {
    lanes_[r.activePos].slot = kNone;
    ++holes_;
    r.activePos = kNone;
  }
  r.parent = seq;
  // A child must outlive its own completion so that a rewind can play it again; it dies with the
  // sequence in MarkDead.
  r.flags = static_cast<std::uint16_t>((r.flags | kInSequence | kPlaying) & ~kAutoKill);
  double span = r.TotalDuration();
  if (r.loops < 0) {
    Log::Warning("Tween: infinite loops inside a sequence play once");
    r.loops = 1;
    span = r.TotalDuration();
  }
  const std::uint32_t childGeneration = r.generation;
  Cold& c = ColdOf(seq);
  if (!join) c.lastAppend = start;
  SequenceItem item;
  item.start = start;
  item.span = span;
  item.child = child;
  item.childGeneration = childGeneration;
  // upper_bound places the item after those with the same start, so ties run in the order they
  // were added.
  const auto at = std::upper_bound(c.items.begin(), c.items.end(), start,
                                   [](double t, const SequenceItem& i) { return t < i.start; });
  c.items.insert(at, std::move(item));
  Record& sequence = records_[seq];
  sequence.duration = std::max(sequence.duration, static_cast<float>(start + span));
  return true;
}

void TweenSystem::AddSequenceCallback(std::uint32_t seq, double start, Callback fn) {
  if (records_[seq].flags & kStarted) {
    Log::Error("Tween: a sequence takes no items once it has started");
    return;
  }
  Cold& c = ColdOf(seq);
  SequenceItem item;
  item.start = start;
  item.callback = std::move(fn);
  const auto at = std::upper_bound(c.items.begin(), c.items.end(), start,
                                   [](double t, const SequenceItem& i) { return t < i.start; });
  c.items.insert(at, std::move(item));
  records_[seq].duration = std::max(records_[seq].duration, static_cast<float>(start));
}

void TweenSystem::AddSequenceInterval(std::uint32_t seq, double seconds) {
  if (records_[seq].flags & kStarted) return;
  // No item is stored: the gap is just extra duration at the end. Negative seconds count as 0.
  records_[seq].duration += static_cast<float>(std::max(0.0, seconds));
}

// ---------------------------------------------------------------------------------------------
// Control
// ---------------------------------------------------------------------------------------------

void TweenSystem::Play(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  // Direction decides what finished means: backwards it is position 0, forwards the kComplete
  // flag. A finished tween stays still until it is restarted or turned round.
  const bool done = (r.flags & kBackwards) ? r.position <= 0.0 : (r.flags & kComplete);
  if (!done) r.flags |= kPlaying;
}

void TweenSystem::Pause(std::uint32_t slot) {
  Demote(slot);
  records_[slot].flags &= static_cast<std::uint16_t>(~kPlaying);
}

void TweenSystem::Restart(std::uint32_t slot) {
  Demote(slot);
  Busy busy(*this);
  const std::uint32_t generation = records_[slot].generation;
  if (records_[slot].flags & kStarted) {
    // Rewind the values to the start (a sequence rewinds its children).
    records_[slot].flags &= static_cast<std::uint16_t>(~kBackwards);
    Goto(slot, 0.0, false);  // silent: a restart from on-update must not recurse
    if (!Alive(slot, generation)) return;
  }
  Record& r = records_[slot];
  r.position = 0.0;
  r.completedLoops = 0;
  if (r.cold != kNone) {
    // Back to the values of a fresh sequence; at -1, callbacks placed at 0 fire again.
    ColdAt(r.cold)->lastTime = -1.0;
    ColdAt(r.cold)->lastLoop = 0;
  }
  r.flags = static_cast<std::uint16_t>((r.flags | kPlaying) & ~(kComplete | kBackwards));
  // Counted like a new tween: from the frame after this one.
  r.createdFrame = engine::detail::gFrameSerial;
}

void TweenSystem::PlayBackwards(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  if (r.position <= 0.0) return;
  r.flags = static_cast<std::uint16_t>((r.flags | kBackwards | kPlaying) & ~kComplete);
}

void TweenSystem::PlayForward(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  r.flags &= static_cast<std::uint16_t>(~kBackwards);
  if (!(r.flags & kComplete)) r.flags |= kPlaying;
}

void TweenSystem::Complete(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  // An endless tween has no end to jump to. kCompleting stops a callback of this completion from
  // starting it again.
  if (r.loops < 0 || (r.flags & (kComplete | kCompleting))) return;
  Busy busy(*this);
  const std::uint32_t generation = r.generation;
  r.flags = static_cast<std::uint16_t>((r.flags | kCompleting) & ~kBackwards);
  // Goto fires the step callback for the loops still open, then onComplete: with 1 of 3 loops
  // done, two steps and one completion.
  Goto(slot, r.TotalDuration());
  if (!Alive(slot, generation)) return;
  Record& done = records_[slot];
  done.flags &= static_cast<std::uint16_t>(~kCompleting);
  if (done.flags & kKillAfterComplete) MarkDead(slot);
}

void TweenSystem::Kill(std::uint32_t slot, bool complete) {
  Demote(slot);
  Busy busy(*this);
  const std::uint32_t generation = records_[slot].generation;
  // Asked again from a callback of the completion under way: finish it first.
  if (complete && (records_[slot].flags & kCompleting)) {
    records_[slot].flags |= kKillAfterComplete;
    return;
  }
  if (complete) Complete(slot);
  if (Alive(slot, generation)) MarkDead(slot);
}

void TweenSystem::Apply(Op op, std::uint32_t slot) {
  switch (op) {
    case Op::Kill:
      Kill(slot, false);
      break;
    case Op::KillComplete:
      Kill(slot, true);
      break;
    case Op::Pause:
      Pause(slot);
      break;
    case Op::Play:
      Play(slot);
      break;
    case Op::Restart:
      Restart(slot);
      break;
    case Op::PlayBackwards:
      PlayBackwards(slot);
      break;
    case Op::PlayForward:
      PlayForward(slot);
      break;
    case Op::Complete:
      Complete(slot);
      break;
  }
}

int TweenSystem::ApplyToTarget(Op op, const RefBase& target) {
  Busy busy(*this);
  int count = 0;
  // Taken before the loop: callbacks may append lanes, and tweens made that way are not touched.
  // Children of a sequence have given up their lanes, so they are not visited here.
  const std::size_t n = lanes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone || (records_[slot].flags & kDead) || !(records_[slot].target == target)) {
      continue;
    }
    Apply(op, slot);
    ++count;
  }
  return count;
}

int TweenSystem::ApplyToId(Op op, std::string_view id) {
  Busy busy(*this);
  int count = 0;
  const std::size_t n = lanes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone || (records_[slot].flags & kDead) || records_[slot].cold == kNone ||
        ColdAt(records_[slot].cold)->id != id) {
      continue;
    }
    Apply(op, slot);
    ++count;
  }
  return count;
}

int TweenSystem::ApplyToAll(Op op) {
  Busy busy(*this);
  int count = 0;
  const std::size_t n = lanes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone || (records_[slot].flags & kDead)) continue;
    Apply(op, slot);
    ++count;
  }
  return count;
}

// Goes through the records instead of the lanes, so children of sequences count as well, and so do
// paused tweens. Freed slots keep kDead and drop out.
bool TweenSystem::HasTweenOn(const RefBase& target) const {
  for (const Record& r : records_) {
    if (!(r.flags & kDead) && (r.flags & kHasTarget) && r.target == target) return true;
  }
  return false;
}

}  // namespace engine::tween
