/*
 * Registers a marker with no data; its presence on an object is what counts.
 */
#include "interaction/t_owards_player.h"

#include "platform/content/type_registry.h"

void TOwards_player::Reflect(engine::Reflector<TOwards_player>&) {}

ORCHARD_REGISTER_TYPE(TOwards_player, "TOwards_player")
