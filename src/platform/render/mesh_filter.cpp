/*
 * Registers MeshFilter as a type and reflects its one field, the mesh.
 */
#include "platform/render/mesh_filter.h"

#include "platform/content/type_registry.h"

namespace engine {

ORCHARD_REGISTER_TYPE(MeshFilter, "MeshFilter")

void MeshFilter::Reflect(Reflector<MeshFilter>& r) { r.Field("mesh", &MeshFilter::mesh); }

}  // namespace engine
