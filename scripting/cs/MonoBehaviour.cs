// The base class of every game script. The engine calls the overridable methods below on each
// script object (lifecycle, updates, contacts, behaviour-tree tasks) and keeps `_gameObj` naming
// the script's own entity.
namespace Quor
{
    public class MonoBehaviour
    {
        // The script's own entity, set by the engine.
        internal GameObj _gameObj;

        // The entity this script belongs to.
        public GameObj gameObject { get { return _gameObj; } }

        // Lifecycle: once when the object is made for play, when enabled, before the first
        // update, every frame, after every frame's updates, every fixed step, when disabled,
        // when play stops.
        public virtual void Awake() { }
        public virtual void OnEnable() { }
        public virtual void Start() { }
        public virtual void Update() { }
        public virtual void LateUpdate() { }
        public virtual void FixedUpdate() { }
        public virtual void OnDisable() { }
        public virtual void OnDestroy() { }

        // Contacts with another entity's body.
        public virtual void OnCollisionEnter(GameObj other) { }
        public virtual void OnCollisionStay(GameObj other) { }
        public virtual void OnCollisionExit(GameObj other) { }
        public virtual void OnTriggerEnter(GameObj other) { }
        public virtual void OnTriggerStay(GameObj other) { }
        public virtual void OnTriggerExit(GameObj other) { }

        // A behaviour-tree task: entered, updated each tick with the step in seconds (the result
        // is the task's status: 1 success, 2 failure, 3 running, 0 start again), left with the
        // final status.
        public virtual void AIEnter() { }
        public virtual int AIUpdate(float dt) { return 1; }
        public virtual void AIExit(int status) { }
    }
}
