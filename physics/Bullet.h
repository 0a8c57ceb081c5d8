// The one include of the Bullet library for the physics subsystem. Debian's libbullet-dev is
// built in single precision, like our transforms: btScalar must be float, or a body's vectors
// would silently disagree with the library's own layout (BT_USE_DOUBLE_PRECISION is never
// defined here).
#pragma once
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

static_assert(sizeof(btScalar) == sizeof(float), "Bullet must be the single-precision build");
