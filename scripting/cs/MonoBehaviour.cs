// The base class of every game script. The engine calls the overridable methods below on each
// script object (lifecycle, updates, contacts, behaviour-tree tasks) and keeps `_gameObj` naming
// the script's own entity. The static methods act on entities and the running game; the
// component getters return a wrapper that is never null (IsValid false when the entity lacked the
// component, after a warning).
using System.Runtime.CompilerServices;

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

        static ulong IdOf(GameObj obj) { return obj != null ? obj._id : 0; }

        // ---- Entities ----

        // A copy of `source` with all its descendants, placed at `position` (a root); an unset
        // GameObj when `source` names no entity. A prefab's master entity gives an instance.
        public static GameObj Instantiate(GameObj source, Vector3 position) { return Instantiate_Internal(IdOf(source), position); }
        // Destroys the entity and its descendants at the end of the frame.
        public static void Destroy(GameObj obj) { Destroy_Internal(IdOf(obj)); }
        // Enables or disables the entity with all its descendants.
        public static void SetActive(GameObj obj, bool active)
        {
            if (active) EnableEntity_Internal(IdOf(obj)); else DisableEntity_Internal(IdOf(obj));
        }
        // Makes `child` the first child of `parent`, keeping its world placement (refused, with a
        // warning, when `parent` is `child` or one of its descendants).
        public static void SetParent(GameObj parent, GameObj child) { Parent_Internal(IdOf(parent), IdOf(child)); }
        // Makes the entity a root, keeping its world placement.
        public static void UnParent(GameObj obj) { UnParent_Internal(IdOf(obj)); }
        // The entity's parent (unset for a root) and its direct children, the newest first.
        public static GameObj GetParent(GameObj obj) { return GetParent_Internal(IdOf(obj)); }
        public static GameObj[] GetChildren(GameObj obj) { return GetChild_Internal(IdOf(obj)); }
        public static string GetTag(GameObj obj) { return GetTag_Internal(IdOf(obj)); }
        public static string GetName(GameObj obj) { return GetName_Internal(IdOf(obj)); }
        // The layer by name ("Default" for a name that is no layer).
        public static string GetLayer(GameObj obj) { return GetLayer_Internal(IdOf(obj)); }
        public static void SetLayer(GameObj obj, string layer) { SetLayer_Internal(IdOf(obj), layer); }

        // ---- Components ----

        public static Transform GetTransform(GameObj obj) { return GetTransform_Internal(IdOf(obj)); }
        public static Rigidbody GetRigidbody(GameObj obj) { return GetRigidbody_Internal(IdOf(obj)); }
        public static MeshRenderer GetMeshRenderer(GameObj obj) { return GetMeshRenderer_Internal(IdOf(obj)); }
        public static AudioSource GetAudioSource(GameObj obj) { return GetAudioSource_Internal(IdOf(obj)); }
        public static Camera GetCamera(GameObj obj) { return GetCamera_Internal(IdOf(obj)); }
        public static Light GetLight(GameObj obj) { return GetLight_Internal(IdOf(obj)); }
        public static SpringJoint GetSpringJoint(GameObj obj) { return GetSpringJoint_Internal(IdOf(obj)); }
        public static UIElement GetUIElement(GameObj obj) { return GetUIElement_Internal(IdOf(obj)); }
        public static UIText GetUIText(GameObj obj) { return GetUIText_Internal(IdOf(obj)); }
        public static Line GetLine(GameObj obj) { return GetLine_Internal(IdOf(obj)); }
        public static Animator GetAnimator(GameObj obj) { return GetAnimator_Internal(IdOf(obj)); }
        public static AIBTree GetAIBTree(GameObj obj) { return GetAIBTree_Internal(IdOf(obj)); }
        public static ParticleEmitter GetParticleEmitter(GameObj obj) { return GetParticleEmitter_Internal(IdOf(obj)); }
        public static CatmullRomSpline3D GetCatmullRomSpline3D(GameObj obj) { return GetCatmullRomSpline3D_Internal(IdOf(obj)); }
        public static UIButton GetUIButton(GameObj obj) { return GetUIButton_Internal(IdOf(obj)); }
        public static UICheckbox GetUICheckbox(GameObj obj) { return GetUICheckbox_Internal(IdOf(obj)); }
        public static UISlider GetUISlider(GameObj obj) { return GetUISlider_Internal(IdOf(obj)); }
        // The script of class T on the entity (or whose direct base class is T); null when none.
        public static T GetScript<T>(GameObj obj) where T : MonoBehaviour
        {
            return GetScript_Internal(IdOf(obj), typeof(T).Name) as T;
        }
        public static MonoBehaviour GetScript(GameObj obj, string className) { return GetScript_Internal(IdOf(obj), className) as MonoBehaviour; }

        // This script's own entity's transform.
        public Transform transform { get { return GetTransform(_gameObj); } }

        // ---- The game ----

        // Stops play in the editor; closes the program otherwise.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void QuitGame();
        // Casts a ray from `origin` along `direction` (normalised) up to `maxDistance` against the
        // bodies (trigger objects too when `hitTriggers`); on a hit writes the nearest entity's id
        // into `hit` and the hit point into `point` (both must be objects) and returns true.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Raycast(Vector3 origin, Vector3 direction, ref GameObj hit, ref Vector3 point, float maxDistance, bool hitTriggers);
        // The world point on the game camera's near plane under a screen point in pixels (origin
        // top left, y down).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector3 ScreenToWorldSpace(Vector2 screen);
        // A world point in the game camera's normalised device coordinates (-1 to 1, y up).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector2 WorldToScreenSpace(Vector3 world);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ShowCursor(bool show);
        // True while resources are being loaded.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsResourceLoading();

        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj Instantiate_Internal(ulong id, Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Destroy_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void EnableEntity_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DisableEntity_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Parent_Internal(ulong parent, ulong child);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UnParent_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Transform GetTransform_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Rigidbody GetRigidbody_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern MeshRenderer GetMeshRenderer_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GetScript_Internal(ulong id, string className);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AudioSource GetAudioSource_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Camera GetCamera_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Light GetLight_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern SpringJoint GetSpringJoint_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern UIElement GetUIElement_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern UIText GetUIText_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Line GetLine_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Animator GetAnimator_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AIBTree GetAIBTree_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern ParticleEmitter GetParticleEmitter_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern CatmullRomSpline3D GetCatmullRomSpline3D_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern UIButton GetUIButton_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern UICheckbox GetUICheckbox_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern UISlider GetUISlider_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetTag_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLayer_Internal(ulong id, string layer);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetLayer_Internal(ulong id);
        // Kept for older scripts: the engine ignores it.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetCollisionMatrix_Internal(int layerA, int layerB, bool collide);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetName_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj GetParent_Internal(ulong id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj[] GetChild_Internal(ulong id);
    }
}
