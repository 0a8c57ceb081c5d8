// A reference to an entity (or, in a script field, to a prefab or scene asset) by its 64-bit id;
// 0 names nothing.
namespace Quor
{
    public class GameObj
    {
        internal ulong _id;

        public GameObj() { }
        public GameObj(ulong id) { _id = id; }

        // The id; 0 for none.
        public ulong ID { get { return _id; } }
        // True when the reference names something.
        public bool IsValid { get { return _id != 0; } }

        public override string ToString() { return "GameObj(" + _id + ")"; }
    }
}
