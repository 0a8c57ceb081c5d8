// The Animator wrapper: the state the entity's animator plays, the state a transition is heading
// for, and the controller parameters by name (exact, case-sensitive). A read converts the
// parameter to the asked kind (a float read as an int is truncated toward zero); a write stores
// the asked kind and keeps the parameter's type. An unknown name reads as 0 or false and is never
// added. On the null wrapper the setters do nothing and the getters give zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Animator : Component
    {
        public string currentState { get { return GetCurrentState_Internal(native_handle); } }
        // Empty while no transition is under way.
        public string nextState { get { return GetNextState_Internal(native_handle); } }

        public bool GetBool(string name) { return GetBool_Internal(native_handle, name); }
        public void SetBool(string name, bool value) { SetBool_Internal(native_handle, name, value); }
        public int GetInt(string name) { return GetInt_Internal(native_handle, name); }
        public void SetInt(string name, int value) { SetInt_Internal(native_handle, name, value); }
        public float GetFloat(string name) { return GetFloat_Internal(native_handle, name); }
        public void SetFloat(string name, float value) { SetFloat_Internal(native_handle, name, value); }
        // Reading a trigger does not clear it; the state machine does when a transition takes it.
        public bool GetTrigger(string name) { return GetTrigger_Internal(native_handle, name); }
        public void SetTrigger(string name) { SetTrigger_Internal(native_handle, name); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetCurrentState_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetNextState_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetBool_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBool_Internal(IntPtr handle, string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetInt_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInt_Internal(IntPtr handle, string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFloat_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFloat_Internal(IntPtr handle, string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetTrigger_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTrigger_Internal(IntPtr handle, string name);
    }
}
