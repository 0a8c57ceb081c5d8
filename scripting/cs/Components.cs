// The component wrappers: each views one component of one entity. A wrapper carries the entity's
// id in `_id` and in `native_handle`, the first argument of its internal calls; the engine finds
// the component through the entity table at every call, so a wrapper kept in a field stays right
// when its entity changes archetype or the scene is saved and loaded, and one whose entity or
// component is gone gives zero values. The null wrapper (no entity, or the entity lacked the
// component when it was asked for) holds 0 in both. Transform, MeshRenderer, Light, Camera,
// Line, ParticleEmitter and CatmullRomSpline3D have files of their own.
using System;

namespace Quor
{
    public class Component
    {
        internal IntPtr native_handle;
        internal ulong _id;

        // The entity whose component this wrapper views.
        public GameObj gameObject { get { return new GameObj(_id); } }
        // False for the null wrapper (no entity, or the entity lacked the component).
        public bool IsValid { get { return _id != 0; } }
        // The viewed entity's id; 0 for the null wrapper.
        public ulong ID { get { return _id; } }
    }

    public class Rigidbody : Component { }
    public class SpringJoint : Component { }

    public class AudioSource : Component
    {
        internal string _clip;

        // The clip name of the first sound slot when the wrapper was made.
        public string clip { get { return _clip; } }
    }
}
