/*
 * Registers the ToolsTitles values and their names with the type registry. The work happens in the
 * constructor of a namespace-scope constant, so no other code has to call it.
 */
#include "interaction/tools_titles.h"

#include "platform/content/type_registry.h"

namespace {

using T = ToolsTitles;

// The list is written by hand, so a new enumerator needs its own row.
struct EnumRegistrar {
  EnumRegistrar() {
    engine::RegisterEnum<T>("ToolsTitles", {{"waterGun", T::waterGun},
                                            {"Stiching_Gun", T::Stiching_Gun},
                                            {"Gun1", T::Gun1},
                                            {"Gun2", T::Gun2},
                                            {"BeardSpray", T::BeardSpray},
                                            {"Tweezer", T::Tweezer},
                                            {"Scalpel", T::Scalpel},
                                            {"Scanner", T::Scanner},
                                            {"None", T::None}});
  }
} const kEnums;

}  // namespace
