#pragma once
// Our vectors and rotations to Bullet's and back. Component for component:
// both sides compute with the same formulas, so nothing is mirrored.
#include <btBulletDynamicsCommon.h>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace plat::bt {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion{q.x(), q.y(), q.z(), q.w()}.Normalized(); }
inline btTransform Pose(Vector3 p, Quaternion q) { return btTransform(ToBt(q.Normalized()), ToBt(p)); }
inline btTransform Offset(Vector3 p) { return btTransform(btQuaternion::getIdentity(), ToBt(p)); }

}  // namespace plat::bt
