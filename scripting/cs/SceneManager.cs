// Scene switching from scripts: a scene or sub-scene is named by a GameObj holding its asset's
// id (a script field of the scene asset). LoadScene switches at the end of the frame (the last
// call of a frame wins); the sub-scene calls change the current scene's list (adding one makes
// it the active sub-scene when there is none) and load nothing. An unset GameObj is refused with
// a warning.
using System.Runtime.CompilerServices;

namespace Quor
{
    public static class SceneManager
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadScene(GameObj scene);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddSubScene(GameObj subScene);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RemoveSubScene(GameObj subScene);
    }
}
