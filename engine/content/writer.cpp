// Writes a scene back in the content format (round trips, tools).
#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/content/loader.h"
#include "engine/content/scratch.h"

namespace keyhole::engine::content {
namespace {

// Indented JSON: objects one member a line, arrays of plain values on one line.
class Writer {
 public:
  void StartObject() { Open('{', true); }
  void EndObject() { Close('}'); }
  void StartArray() { Open('[', false); }
  void EndArray() { Close(']'); }
  // Must be followed by exactly one value or container: afterKey_ makes the next Separate return
  // at once, so that value follows the colon without a comma or new line.
  void Key(std::string_view key) {
    Separate(false);
    Quote(key);
    out_ += ": ";
    afterKey_ = true;
  }
  void String(std::string_view text) {
    Separate(true);
    Quote(text);
  }
  void Bool(bool value) { Scalar(value ? "true" : "false"); }
  void Null() { Scalar("null"); }
  void Int(int value) { Int64(value); }
  void Int64(int64_t value) { Scalar(std::to_string(value)); }
  // Shortest text that reads back as the same value (as a float when the value is one).
  void Double(double value) {
    // A float field arrives widened: 0.1f is 0.10000000149011612 as a double. It survives the trip
    // through float unchanged, so it is formatted as a float and comes out as 0.1.
    char buffer[64];
    float asFloat = static_cast<float>(value);
    auto result = static_cast<double>(asFloat) == value
                      ? std::to_chars(buffer, buffer + sizeof buffer, asFloat)
                      : std::to_chars(buffer, buffer + sizeof buffer, value);
    Scalar(std::string(buffer, result.ptr));
  }
  // Moves the text out, so this is the last call on a writer.
  std::string Take() { return std::move(out_); }

 private:
  // One open container. count is the number of members or elements begun so far, and multiline
  // says whether each goes on its own line.
  struct Frame {
    bool object;
    bool multiline;
    int count = 0;
  };

  void Scalar(const std::string& text) {
    Separate(true);
    out_ += text;
  }
  void Open(char bracket, bool object) {
    // Separate runs before the push, so the comma and indentation are those of the parent. An
    // array starts as single-line, and its first element may change that.
    Separate(false);
    out_ += bracket;
    frames_.push_back({object, object});
  }
  // Each Close needs its own Open, since frames_ must not be empty here. Popping before NewLine
  // puts the bracket at the parent's indentation, and a container with nothing in it stays on one
  // line as {} or [].
  void Close(char bracket) {
    Frame frame = frames_.back();
    frames_.pop_back();
    if (frame.multiline && frame.count) NewLine();
    out_ += bracket;
  }
  // Before a value or key: a comma, and a new line where the container is laid out on lines.
  void Separate(bool scalar) {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    // The outermost value has nothing before it to separate from.
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    // The first element settles an array's layout: a plain value gives [1, 2, 3], an object or
    // array gives one element a line.
    if (!frame.object && frame.count == 0) frame.multiline = !scalar;
    // The old count is tested, so the first element gets no comma.
    if (frame.count++) out_ += frame.multiline ? "," : ", ";
    if (frame.multiline) NewLine();
  }
  void NewLine() {
    out_ += '\n';
    // Two spaces for each container still open.
    out_.append(frames_.size() * 2, ' ');
  }
  void Quote(std::string_view text) {
    out_ += '"';
    for (char c : text) {
      if (c == '"' || c == '\\') {
        // JSON strings need quotes, backslashes and control characters escaped. Other bytes are
        // copied, so UTF-8 text passes through. The unsigned casts matter where char is signed: a
        // byte from 0x80 up would be negative and look like a control character.
        out_ += '\\';
        out_ += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
        out_ += escaped;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }

  std::string out_;
  std::vector<Frame> frames_;
  bool afterKey_ = false;
};

// Works in two passes: Write first gives every visited node and collected asset an id, then writes
// the text. A reference can therefore name something that appears later in the output.
class SceneWriter {
 public:
  explicit SceneWriter(Writer& out) : out_(out) {}

  void Write(const Scene& scene) {
    std::vector<const Object*> assets;
    for (const auto& asset : scene.assets())
      assets.push_back(asset.get());
    scene.VisitNodes(true, [&](const Node& node) {
      // The right side is evaluated before ids_ gains the new entry, so the first node is n1.
      ids_[&node] = "n" + std::to_string(ids_.size() + 1);
      // Assets held by a node's TemplateAssets component join the scene's own in the one "assets"
      // array.
      if (auto* held = node.GetComponent<TemplateAssets>()) {
        for (const auto& asset : held->assets())
          assets.push_back(asset.get());
      }
      return true;
    });
    // The count runs on from the nodes: after three nodes the first asset is a4.
    for (const Object* asset : assets)
      ids_[asset] = "a" + std::to_string(ids_.size() + 1);

    out_.StartObject();
    out_.Key("nodes");
    out_.StartArray();
    for (const auto& root : scene.roots())
      WriteNode(*root);
    out_.EndArray();
    out_.Key("assets");
    out_.StartArray();
    for (const Object* asset : assets)
      WriteAsset(*asset);
    out_.EndArray();
    out_.EndObject();
  }

 private:
  void Key(const std::string& key) { out_.Key(key); }
  void String(const std::string& text) { out_.String(text); }
  void Floats(const float* values, int count) {
    out_.StartArray();
    for (int i = 0; i < count; ++i)
      out_.Double(values[i]);
    out_.EndArray();
  }

  // Recurses through the children, nesting them inside their parent. ids_.at throws for a node
  // that the first pass did not visit.
  void WriteNode(const Node& node) {
    out_.StartObject();
    Key("id");
    String(ids_.at(&node));
    Key("name");
    String(node.name());
    Key("tag");
    String(node.tag());
    Key("layer");
    out_.Int(node.layer());
    Key("active");
    out_.Bool(node.activeSelf());
    Key("transform");
    out_.StartObject();
    glm::vec3 position = node.transform().localPosition();
    glm::vec3 rotation = node.transform().localEulerAngles();
    glm::vec3 scale = node.transform().localScale();
    Key("position");
    Floats(&position.x, 3);
    Key("rotation");
    Floats(&rotation.x, 3);
    Key("scale");
    Floats(&scale.x, 3);
    out_.EndObject();
    Key("components");
    out_.StartArray();
    for (const auto& component : node.components()) {
      const TypeInfo* type = TypeOf(*component);
      // Components with no registered type, or registered in another category, are left out.
      if (!type || type->category != TypeCategory::Component) continue;
      out_.StartObject();
      Key("type");
      String(type->name);
      Key("fields");
      WriteFields(*type, type->fromObject(component.get()));
      out_.EndObject();
    }
    out_.EndArray();
    Key("children");
    out_.StartArray();
    for (const auto& child : node.children())
      WriteNode(*child);
    out_.EndArray();
    out_.EndObject();
  }

  void WriteAsset(const Object& asset) {
    const TypeInfo* type = TypeOf(asset);
    if (!type) return;
    out_.StartObject();
    Key("id");
    String(ids_.at(&asset));
    Key("type");
    String(type->name);
    Key("name");
    String(asset.GetName());
    Key("fields");
    // fromObject takes a mutable pointer, but WriteFields only reads through it.
    WriteFields(*type, type->fromObject(const_cast<Object*>(&asset)));
    out_.EndObject();
  }

  // Writes every field, whether or not it differs from its default. Like ReadField, it uses the
  // address where there is one and otherwise goes through a Scratch, which has to live only until
  // WriteValue returns.
  void WriteFields(const TypeInfo& type, void* self) {
    out_.StartObject();
    for (const auto& flat : type.AllFields()) {
      const FieldInfo& field = *flat.field;
      Key(field.name);
      if (field.address) {
        WriteValue(*field.type, flat.Address(self));
        continue;
      }
      const ValueType& value = field.type->Resolved();
      Scratch scratch(value);
      field.get(flat.Owner(self), scratch.get());
      WriteValue(value, scratch.get());
    }
    out_.EndObject();
  }

  // Each path must write exactly one value, because a key or an array element is waiting for it.
  // Kinds that cannot be written break out of the switch to the null at the end.
  void WriteValue(const ValueType& declared, void* address) {
    const ValueType& type = declared.Resolved();
    switch (type.kind) {
      case ValueKind::Bool:
        out_.Bool(type.getBool(address));
        return;
      case ValueKind::Int:
        out_.Int64(type.getInt(address));
        return;
      case ValueKind::Float:
        out_.Double(type.getFloat(address));
        return;
      case ValueKind::String:
        String(*type.string(address));
        return;
      case ValueKind::Enum: {
        int64_t number = type.getInt(address);
        const EnumInfo* info = type.Enum();
        const std::string* name = info ? info->NameOf(number) : nullptr;
        // A number that has no name, or whose enumeration is not registered, is written as the
        // number.
        if (name) {
          String(*name);
        } else {
          out_.Int64(number);
        }
        return;
      }
      case ValueKind::IntVector2: {
        int v[2];
        type.getInts(address, v);
        out_.StartArray();
        out_.Int(v[0]);
        out_.Int(v[1]);
        out_.EndArray();
        return;
      }
      case ValueKind::Vector2:
      case ValueKind::Vector3:
      case ValueKind::Color: {
        // Sized for a colour, the largest of the three. Colours come out as an array of numbers,
        // not as the hex string ReadColor also takes.
        float v[4];
        type.getFloats(address, v);
        Floats(v, type.components);
        return;
      }
      case ValueKind::NodeRef:
      case ValueKind::ComponentRef:
      case ValueKind::AssetRef:
        WriteReference(type.getRef(address));
        return;
      case ValueKind::List:
      case ValueKind::Array: {
        out_.StartArray();
        size_t count = type.size(address);
        for (size_t i = 0; i < count; ++i)
          WriteValue(*type.element, type.at(address, i));
        out_.EndArray();
        return;
      }
      case ValueKind::Record:
        if (const TypeInfo* record = type.Record()) {
          WriteFields(*record, address);
          return;
        }
        break;
      case ValueKind::Deferred:
        break;
    }
    out_.Null();
  }

  void WriteReference(const Object* target) {
    // Components have no id of their own, so a reference to one is written as the id of its node.
    // The cast gives null for a null target, which then becomes null in the output, as does a
    // target without an id.
    if (auto* component = dynamic_cast<const Component*>(target)) target = &component->node();
    auto it = target ? ids_.find(target) : ids_.end();
    if (it == ids_.end()) {
      out_.Null();
    } else {
      String(it->second);
    }
  }

  Writer& out_;
  // Used for lookups only, so its unspecified order never reaches the output.
  std::unordered_map<const Object*, std::string> ids_;
};

}  // namespace

std::string WriteScene(const Scene& scene) {
  Writer writer;
  // The SceneWriter holds a reference to writer and is gone before Take empties it.
  SceneWriter(writer).Write(scene);
  return writer.Take() + "\n";
}

}  // namespace keyhole::engine::content
