// The AIBTree wrapper: switches the entity's behaviour tree on and off, and reads and writes the
// variables of its blackboard by name (the first variable of that name). The blackboard is
// shared by every entity naming the same ".bb" file, and every play starts again from the file's
// values. A write stores the written type (a variable written as a float becomes a float one);
// a read of another type than the variable holds, or of a missing variable, gives the zero
// value with a warning. On the null wrapper the setters do nothing and the getters give zero
// values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class AIBTree : Component
    {
        // The tree is walked only while active; its state is kept while it is not.
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }

        public bool GetBool(string name) { return GetBBKey_Bool_Internal(native_handle, name); }
        public byte GetByte(string name) { return GetBBKey_Byte_Internal(native_handle, name); }
        public int GetInt(string name) { return GetBBKey_Int_Internal(native_handle, name); }
        public float GetFloat(string name) { return GetBBKey_Float_Internal(native_handle, name); }
        public string GetString(string name) { return GetBBKey_String_Internal(native_handle, name); }

        public void SetBool(string name, bool value) { SetBBKey_Bool_Internal(native_handle, name, value); }
        public void SetByte(string name, byte value) { SetBBKey_Byte_Internal(native_handle, name, value); }
        public void SetInt(string name, int value) { SetBBKey_Int_Internal(native_handle, name, value); }
        public void SetFloat(string name, float value) { SetBBKey_Float_Internal(native_handle, name, value); }
        public void SetString(string name, string value) { SetBBKey_String_Internal(native_handle, name, value); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool active);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetBBKey_Bool_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern byte GetBBKey_Byte_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetBBKey_Int_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetBBKey_Float_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetBBKey_String_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBBKey_Bool_Internal(IntPtr handle, string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBBKey_Byte_Internal(IntPtr handle, string name, byte value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBBKey_Int_Internal(IntPtr handle, string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBBKey_Float_Internal(IntPtr handle, string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBBKey_String_Internal(IntPtr handle, string name, string value);
    }
}
