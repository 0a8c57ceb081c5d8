// Version 2 of the fixture class that changes between builds: a field changes type, one is
// renamed, arrays grow and shrink, a GameObj field becomes a Vector3.
namespace Quor
{
    public class Versioned : MonoBehaviour
    {
        public float count = 1.5f;
        public int newName = 3;
        public int[] grow = new int[] { 0, 0, 0, 0, 0 };
        public int[] shrink = new int[] { 0, 0, 0 };
        public string same = "a";
        public Vector3 changes = new Vector3(9f, 9f, 9f);
    }
}
