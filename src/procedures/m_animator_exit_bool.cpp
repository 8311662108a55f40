/*
 * Sets the animator flag named by BoolString to false when the state is left; entering and
 * updating write nothing here.
 */
#include "procedures/m_animator_exit_bool.h"

#include "platform/content/type_registry.h"

void m_AnimatorExitBool::OnStateExit(engine::Animator& animator, const engine::StateInfo&) {
  animator.SetBool(BoolString, false);
}

void m_AnimatorExitBool::Reflect(engine::Reflector<m_AnimatorExitBool>& r) {
  r.Field("BoolString", &m_AnimatorExitBool::BoolString);
}

ORCHARD_REGISTER_STATE_BEHAVIOUR(m_AnimatorExitBool, "m_AnimatorExitBool")
