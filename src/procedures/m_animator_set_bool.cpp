/*
 * Writes the animator flag named by BoolString at three moments of a state's life, each with its
 * own configured value.
 */
#include "procedures/m_animator_set_bool.h"

#include "platform/content/type_registry.h"

void m_AnimatorSetBool::OnStateEnter(engine::Animator& animator, const engine::StateInfo&) {
  animator.SetBool(BoolString, BoolEnterValue);
}

// Repeats the write on each update, so BoolEnterValue lasts only until the first one, and a change
// made elsewhere is overwritten while the state plays.
void m_AnimatorSetBool::OnStateUpdate(engine::Animator& animator, const engine::StateInfo&) {
  animator.SetBool(BoolString, BoolUpdate);
}

void m_AnimatorSetBool::OnStateExit(engine::Animator& animator, const engine::StateInfo&) {
  animator.SetBool(BoolString, BoolExitValue);
}

void m_AnimatorSetBool::Reflect(engine::Reflector<m_AnimatorSetBool>& r) {
  r.Field("BoolString", &m_AnimatorSetBool::BoolString);
  r.Field("BoolEnterValue", &m_AnimatorSetBool::BoolEnterValue);
  r.Field("BoolUpdate", &m_AnimatorSetBool::BoolUpdate);
  r.Field("BoolExitValue", &m_AnimatorSetBool::BoolExitValue);
}

ORCHARD_REGISTER_STATE_BEHAVIOUR(m_AnimatorSetBool, "m_AnimatorSetBool")
