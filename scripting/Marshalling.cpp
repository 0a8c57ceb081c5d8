// Field access and object making for the engine-side C# classes, with the per-domain lookups.
#include "scripting/Marshalling.h"

#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/threads.h>

#include "scripting/MonoWrapper.h"

namespace Quor::MonoWrapper {

namespace {

// One constant a constructor stores into a field of the object it makes (a field initialiser).
struct ConstantStore {
  u32 offset = 0;           // the field's offset in the object
  u32 size = 0;             // bytes stored: 1, 4 or 8
  unsigned char bytes[8]{};  // the value as the field holds it
};

// A field the makers write into fresh objects, resolved once per domain.
struct FieldSlot {
  const char* name = nullptr;        // the string literal it was asked for by
  MonoClassField* field = nullptr;   // null when the class has no such field
  i32 offset = -1;                   // the instance field's offset; -1 for a static field
  int type = 0;                      // its MonoTypeEnum
};

struct ClassEntry {
  std::string name;                    // the class name the entry was made for
  MonoClass* klass = nullptr;          // null when the image has no such class
  MonoMethod* ctor = nullptr;          // its parameterless constructor, when it has one
  // True when that constructor (and the ones of the bases it calls) does nothing but store
  // constants into the object's own fields: a fresh object then gets `stores` written straight,
  // which leaves it exactly as running the constructor would, without a call into the runtime.
  bool plainCtor = false;
  std::vector<ConstantStore> stores;   // in the order the constructors run them
  std::vector<FieldSlot> slots;        // the fields the makers wrote so far
};

struct FieldKey {
  MonoClass* klass = nullptr;
  const char* name = nullptr;
  bool operator==(const FieldKey& o) const { return klass == o.klass && name == o.name; }
};

struct FieldKeyHash {
  std::size_t operator()(const FieldKey& k) const {
    return std::hash<const void*>()(k.klass) ^ (std::hash<const void*>()(k.name) << 1);
  }
};

// Lookups of the loaded script domain; emptied when the domain changes.
struct LookupCache {
  u32 epoch = ~0u;
  MonoImage* image = nullptr;
  std::unordered_map<std::string, ClassEntry> classes;  // by class name
  // The same entries by the address of the name they were asked for by (the callers pass string
  // literals); a hit counts only when the entry's name equals the text, so a reused buffer never
  // finds another class.
  std::unordered_map<const char*, ClassEntry*> classesByAddress;
  std::unordered_map<FieldKey, MonoClassField*, FieldKeyHash> fields;
};

LookupCache& Cache() {
  static LookupCache cache;
  if (cache.epoch != DomainEpoch() || cache.image != scriptImage) {
    cache.classes.clear();
    cache.classesByAddress.clear();
    cache.fields.clear();
    cache.epoch = DomainEpoch();
    cache.image = scriptImage;
  }
  return cache;
}

// IL opcodes the constructor check reads.
constexpr unsigned char kOpNop = 0x00;
constexpr unsigned char kOpLdarg0 = 0x02;
constexpr unsigned char kOpLdcI4M1 = 0x15;
constexpr unsigned char kOpLdcI40 = 0x16;
constexpr unsigned char kOpLdcI48 = 0x1e;
constexpr unsigned char kOpLdcI4S = 0x1f;
constexpr unsigned char kOpLdcI4 = 0x20;
constexpr unsigned char kOpLdcI8 = 0x21;
constexpr unsigned char kOpLdcR4 = 0x22;
constexpr unsigned char kOpLdcR8 = 0x23;
constexpr unsigned char kOpCall = 0x28;
constexpr unsigned char kOpRet = 0x2a;
constexpr unsigned char kOpStfld = 0x7d;
// Bases deeper than this are left to the runtime.
constexpr int kMaxPlainBases = 8;

u32 ReadU32(const unsigned char* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

// A constant the IL at `code[pos]` loads: its bytes (little-endian, as the field holds them), how
// many follow the opcode, and whether it is an integer or a floating-point load; false for
// anything else.
struct LoadedConstant {
  unsigned char bytes[8]{};
  u32 operandSize = 0;
  u32 size = 0;        // 4 or 8
  bool isFloat = false;
};
bool ReadConstant(const unsigned char* code, u32 pos, u32 size, LoadedConstant& out) {
  const unsigned char op = code[pos];
  i32 small = 0;
  if (op >= kOpLdcI4M1 && op <= kOpLdcI48) {
    small = static_cast<i32>(op) - kOpLdcI40;
  } else if (op == kOpLdcI4S) {
    if (pos + 2 > size) return false;
    small = static_cast<signed char>(code[pos + 1]);
    out.operandSize = 1;
  } else if (op == kOpLdcI4 || op == kOpLdcR4) {
    if (pos + 5 > size) return false;
    std::memcpy(out.bytes, code + pos + 1, 4);
    out.operandSize = 4;
    out.size = 4;
    out.isFloat = op == kOpLdcR4;
    return true;
  } else if (op == kOpLdcI8 || op == kOpLdcR8) {
    if (pos + 9 > size) return false;
    std::memcpy(out.bytes, code + pos + 1, 8);
    out.operandSize = 8;
    out.size = 8;
    out.isFloat = op == kOpLdcR8;
    return true;
  } else {
    return false;
  }
  const u32 bits = static_cast<u32>(small);
  for (int i = 0; i < 4; ++i) out.bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  out.size = 4;
  return true;
}

// The store of constant `c` into `field` of a `klass` object, when the field is an instance
// field of `klass` itself whose type takes exactly that constant; false otherwise.
bool MakeStore(MonoClass* klass, MonoClassField* field, const LoadedConstant& c, ConstantStore& out) {
  if (field == nullptr || mono_field_get_parent(field) != klass) return false;
  if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0) return false;
  const int type = mono_type_get_type(mono_field_get_type(field));
  u32 stored = 0;
  switch (type) {
    case MONO_TYPE_R4: stored = c.isFloat && c.size == 4 ? 4 : 0; break;
    case MONO_TYPE_R8: stored = c.isFloat && c.size == 8 ? 8 : 0; break;
    case MONO_TYPE_I4:
    case MONO_TYPE_U4: stored = !c.isFloat && c.size == 4 ? 4 : 0; break;
    case MONO_TYPE_I8:
    case MONO_TYPE_U8: stored = !c.isFloat && c.size == 8 ? 8 : 0; break;
    case MONO_TYPE_BOOLEAN:  // the runtime keeps a bool in one byte: only 0 and 1 are plain
      stored = !c.isFloat && c.size == 4 && ReadU32(c.bytes) <= 1 ? 1 : 0;
      break;
    default: break;
  }
  if (stored == 0) return false;
  out.offset = mono_field_get_offset(field);
  out.size = stored;
  std::memcpy(out.bytes, c.bytes, stored);
  return true;
}

// True when the parameterless constructor of `klass` is plain: its IL is only optional nops,
// stores of constants into the class's own number fields ("ldarg.0; ldc.*; stfld", as field
// initialisers compile), the call of the direct base's parameterless constructor (itself plain,
// or System.Object's) and "ret"; neither it nor a base has a static constructor. The stores of
// the whole chain are appended to `stores` in the order they run. Anything else (a method call,
// a computed value, a local, a handler) is left to the runtime.
bool InspectConstructor(MonoClass* klass, std::vector<ConstantStore>& stores, int depth) {
  if (klass == mono_get_object_class()) return true;
  if (depth > kMaxPlainBases) return false;
  if (mono_class_get_method_from_name(klass, ".cctor", 0) != nullptr) return false;
  MonoClass* base = mono_class_get_parent(klass);
  MonoMethod* ctor = mono_class_get_method_from_name(klass, ".ctor", 0);
  if (base == nullptr || ctor == nullptr) return false;
  MonoMethodHeader* header = mono_method_get_header(ctor);
  if (header == nullptr) return false;
  u32 size = 0;
  u32 maxStack = 0;
  const unsigned char* code = mono_method_header_get_code(header, &size, &maxStack);
  const bool noHandlers = mono_method_header_get_num_clauses(header) == 0;
  MonoImage* image = mono_class_get_image(klass);
  bool plain = false;
  bool baseCalled = false;
  u32 pos = 0;
  while (code != nullptr && noHandlers && pos < size) {
    const unsigned char op = code[pos];
    if (op == kOpNop) {
      ++pos;
    } else if (op == kOpRet) {
      plain = baseCalled && pos + 1 == size;
      break;
    } else if (op == kOpLdarg0 && pos + 1 < size) {
      LoadedConstant c;
      if (code[pos + 1] == kOpCall) {
        if (baseCalled || pos + 6 > size) break;
        MonoMethod* called = mono_get_method(image, ReadU32(code + pos + 2), nullptr);
        if (called == nullptr || mono_method_get_class(called) != base ||
            std::strcmp(mono_method_get_name(called), ".ctor") != 0 ||
            mono_signature_get_param_count(mono_method_signature(called)) != 0 ||
            !InspectConstructor(base, stores, depth + 1)) {
          break;
        }
        baseCalled = true;
        pos += 6;
      } else if (ReadConstant(code, pos + 1, size, c)) {
        const u32 stfld = pos + 2 + c.operandSize;
        if (stfld + 5 > size || code[stfld] != kOpStfld) break;
        MonoClass* fieldClass = nullptr;
        ConstantStore store;
        if (!MakeStore(klass, mono_field_from_token(image, ReadU32(code + stfld + 1), &fieldClass, nullptr), c,
                       store)) {
          break;
        }
        stores.push_back(store);
        pos = stfld + 5;
      } else {
        break;
      }
    } else {
      break;
    }
  }
  mono_metadata_free_mh(header);
  return plain;
}

ClassEntry* FindClassEntry(const char* name) {
  if (scriptImage == nullptr || name == nullptr) return nullptr;
  LookupCache& cache = Cache();
  auto quick = cache.classesByAddress.find(name);
  if (quick != cache.classesByAddress.end() && quick->second->name == name) return quick->second;
  const std::string key(name);
  auto it = cache.classes.find(key);
  if (it == cache.classes.end()) {
    ClassEntry entry;
    entry.name = name;
    entry.klass = mono_class_from_name(scriptImage, kNamespace, name);
    if (entry.klass != nullptr) {
      mono_class_init(entry.klass);  // lays the class and its bases out: the offsets below are final
      entry.ctor = mono_class_get_method_from_name(entry.klass, ".ctor", 0);
      if (entry.ctor != nullptr) entry.plainCtor = InspectConstructor(entry.klass, entry.stores, 0);
      if (!entry.plainCtor) entry.stores.clear();
    }
    it = cache.classes.emplace(key, std::move(entry)).first;
  }
  cache.classesByAddress[name] = &it->second;
  return &it->second;
}

// A new object of the entry's class in the script domain, left as its parameterless constructor
// leaves it; null when the class is missing or the constructor threw.
MonoObject* NewObject(ClassEntry* entry) {
  if (scriptDomain == nullptr || entry == nullptr || entry->klass == nullptr) return nullptr;
  EnterScriptDomain();
  // mono_object_new, not the vtable variants: the internal calls run in the runtime's GC-safe
  // state, and only this one enters the GC-unsafe state itself before it may collect.
  MonoObject* object = mono_object_new(mono_domain_get(), entry->klass);
  if (object == nullptr) return nullptr;
  if (entry->plainCtor) {
    // Number fields only: a fresh object needs no write barrier for them.
    for (const ConstantStore& s : entry->stores) {
      std::memcpy(reinterpret_cast<char*>(object) + s.offset, s.bytes, s.size);
    }
  } else if (entry->ctor != nullptr && !TryInvoke(entry->ctor, object, nullptr)) {
    return nullptr;
  }
  return object;
}

// The slot of field `name` (a string literal) of the entry's class.
const FieldSlot& SlotOf(ClassEntry* entry, const char* name) {
  std::vector<FieldSlot>& slots = entry->slots;
  for (const FieldSlot& s : slots) {
    if (s.name == name) return s;
  }
  FieldSlot slot;
  slot.name = name;
  slot.field = EngineField(entry->klass, name);
  if (slot.field != nullptr) {
    slot.type = mono_type_get_type(mono_field_get_type(slot.field));
    if ((mono_field_get_flags(slot.field) & MONO_FIELD_ATTR_STATIC) == 0) {
      slot.offset = static_cast<i32>(mono_field_get_offset(slot.field));
    }
  }
  slots.push_back(slot);
  return slots.back();
}

template <typename T>
bool TypeTakes(int type) {
  if constexpr (std::is_same_v<T, f32>) return type == MONO_TYPE_R4;
  if constexpr (std::is_same_v<T, u64>) return type == MONO_TYPE_U8 || type == MONO_TYPE_I8;
  if constexpr (std::is_same_v<T, std::uintptr_t>) return type == MONO_TYPE_I || type == MONO_TYPE_U;
  return false;
}

// Sets field `name` of a fresh object of the entry's class: a number or pointer field of T's type
// is written straight at its offset (no reference, so no write barrier); any other field goes
// through mono_field_set_value; nothing when the class has no such field.
template <typename T>
void WriteField(MonoObject* object, ClassEntry* entry, const char* name, T value) {
  const FieldSlot& slot = SlotOf(entry, name);
  if (slot.field == nullptr) return;
  if (slot.offset >= 0 && TypeTakes<T>(slot.type)) {
    std::memcpy(reinterpret_cast<char*>(object) + slot.offset, &value, sizeof(T));
  } else {
    mono_field_set_value(object, slot.field, &value);
  }
}

// The value of an instance field, read straight from the object: mono_field_get_value does the
// same copy behind two thread-state transitions, which cost more than the read. Only for reads;
// writes of references go through mono_field_set_value and its write barrier.
template <typename T>
T ReadRaw(MonoObject* object, MonoClassField* field) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), sizeof(T));
  return value;
}

MonoClassField* FieldOfObject(MonoObject* object, const char* name) {
  if (object == nullptr) return nullptr;
  return EngineField(mono_object_get_class(object), name);
}

}  // namespace

MonoClass* EngineClass(const char* name) {
  ClassEntry* entry = FindClassEntry(name);
  return entry != nullptr ? entry->klass : nullptr;
}

MonoClassField* EngineField(MonoClass* klass, const char* name) {
  if (klass == nullptr || name == nullptr) return nullptr;
  LookupCache& cache = Cache();
  const FieldKey key{klass, name};
  auto it = cache.fields.find(key);
  if (it != cache.fields.end() && it->second != nullptr && std::strcmp(mono_field_get_name(it->second), name) == 0) {
    return it->second;
  }
  MonoClassField* field = mono_class_get_field_from_name(klass, name);
  if (field != nullptr) cache.fields[key] = field;
  return field;
}

void SetFieldValue(MonoObject* object, const char* name, void* value) {
  MonoClassField* field = FieldOfObject(object, name);
  if (field != nullptr) mono_field_set_value(object, field, value);
}

MonoObject* GetObjectField(MonoObject* object, const char* name) {
  MonoClassField* field = FieldOfObject(object, name);
  return field != nullptr ? ReadRaw<MonoObject*>(object, field) : nullptr;
}

f32 GetFloatField(MonoObject* object, const char* name) {
  MonoClassField* field = FieldOfObject(object, name);
  return field != nullptr ? ReadRaw<f32>(object, field) : 0.0f;
}

u64 GetIdField(MonoObject* object) {
  MonoClassField* field = FieldOfObject(object, "_id");
  return field != nullptr ? ReadRaw<u64>(object, field) : 0;
}

std::uintptr_t GetHandleField(MonoObject* object) {
  MonoClassField* field = FieldOfObject(object, "native_handle");
  return field != nullptr ? ReadRaw<std::uintptr_t>(object, field) : 0;
}

MonoObject* MakeObject(const char* name) { return NewObject(FindClassEntry(name)); }

MonoObject* MakeGameObj(u64 id) {
  ClassEntry* entry = FindClassEntry("GameObj");
  MonoObject* object = NewObject(entry);
  if (object != nullptr) WriteField(object, entry, "_id", id);
  return object;
}

MonoObject* MakeVector3(const Core::Math::Vec3& v, std::uintptr_t liveToken) {
  ClassEntry* entry = FindClassEntry("Vector3");
  MonoObject* object = NewObject(entry);
  if (object == nullptr) return nullptr;
  WriteField(object, entry, "_x", v.x);
  WriteField(object, entry, "_y", v.y);
  WriteField(object, entry, "_z", v.z);
  if (liveToken != 0) WriteField(object, entry, "native_handle", liveToken);
  return object;
}

MonoObject* MakeVector2(const Core::Math::Vec2& v, std::uintptr_t liveToken) {
  ClassEntry* entry = FindClassEntry("Vector2");
  MonoObject* object = NewObject(entry);
  if (object == nullptr) return nullptr;
  WriteField(object, entry, "_x", v.x);
  WriteField(object, entry, "_y", v.y);
  if (liveToken != 0) WriteField(object, entry, "native_handle", liveToken);
  return object;
}

MonoObject* MakeColor(const Color4& c, std::uintptr_t liveToken) {
  ClassEntry* entry = FindClassEntry("Color");
  MonoObject* object = NewObject(entry);
  if (object == nullptr) return nullptr;
  WriteField(object, entry, "_r", c.r);
  WriteField(object, entry, "_g", c.g);
  WriteField(object, entry, "_b", c.b);
  WriteField(object, entry, "_a", c.a);
  if (liveToken != 0) WriteField(object, entry, "native_handle", liveToken);
  return object;
}

MonoObject* MakeQuaternion(const Core::Math::Quaternion& q) {
  ClassEntry* entry = FindClassEntry("Quaternion");
  MonoObject* object = NewObject(entry);
  if (object == nullptr) return nullptr;
  WriteField(object, entry, "_w", q.w);
  WriteField(object, entry, "_x", q.x);
  WriteField(object, entry, "_y", q.y);
  WriteField(object, entry, "_z", q.z);
  return object;
}

MonoObject* MakeWrapper(const char* wrapperClass, u64 id) {
  ClassEntry* entry = FindClassEntry(wrapperClass);
  MonoObject* object = NewObject(entry);
  if (object == nullptr) return nullptr;
  WriteField(object, entry, "_id", id);
  // the component calls' first argument
  WriteField(object, entry, "native_handle", static_cast<std::uintptr_t>(id));
  return object;
}

bool ReadVector3(MonoObject* object, Core::Math::Vec3& out) {
  if (object == nullptr) return false;
  out = {GetFloatField(object, "_x"), GetFloatField(object, "_y"), GetFloatField(object, "_z")};
  return true;
}

bool ReadVector2(MonoObject* object, Core::Math::Vec2& out) {
  if (object == nullptr) return false;
  out = {GetFloatField(object, "_x"), GetFloatField(object, "_y")};
  return true;
}

bool ReadColor(MonoObject* object, Color4& out) {
  if (object == nullptr) return false;
  out = {GetFloatField(object, "_r"), GetFloatField(object, "_g"), GetFloatField(object, "_b"),
         GetFloatField(object, "_a")};
  return true;
}

bool ReadQuaternion(MonoObject* object, Core::Math::Quaternion& out) {
  if (object == nullptr) return false;
  out.w = GetFloatField(object, "_w");
  out.x = GetFloatField(object, "_x");
  out.y = GetFloatField(object, "_y");
  out.z = GetFloatField(object, "_z");
  return true;
}

MonoArray* MakeArray(const char* elementClass, uintptr_t length) {
  MonoClass* klass = EngineClass(elementClass);
  if (klass == nullptr || scriptDomain == nullptr) return nullptr;
  EnterScriptDomain();
  return mono_array_new(mono_domain_get(), klass, length);
}

void SetArrayElement(MonoArray* array, uintptr_t index, MonoObject* value) {
  if (array == nullptr || index >= mono_array_length(array)) return;
  mono_array_setref(array, index, value);
}

}  // namespace Quor::MonoWrapper
