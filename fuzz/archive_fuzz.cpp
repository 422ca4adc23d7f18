// The archive's object references and lists, read through two object types
// that hold every kind of field, references to further objects included.

#include "configdoc/archive.h"

#include <memory>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Node writes a string, a 32-bit integer, a double, one object reference and a list of references,
// and load reads them back in exactly that order; any change to one side must be made on the
// other.
class Node : public ArchiveObject {
public:
    static const ArchiveClass& cls();
    const ArchiveClass& archiveClass() const override { return cls(); }
    void save(ArchiveWriter& out) const override
    {
        out.writeString(name);
        out.writeInt32(number);
        out.writeFloat64(weight);
        out.writeObject(child.get());
        std::vector<const ArchiveObject*> list;
        for (const auto& k : kids)
            list.push_back(k.get());
        out.writeObjectList(list);
    }
    void load(ArchiveReader& in) override
    {
        name = in.readString();
        number = in.readInt32();
        weight = in.readFloat64();
        // References are resolved through the shared registry, so child and kids may be Nodes or
        // Leafs, nested to any depth the input describes.
        child = in.readObject(registry());
        kids = in.readObjectList(registry());
    }
    static const ArchiveClassRegistry& registry();

    std::string name;
    std::int32_t number = 0;
    double weight = 0;
    std::shared_ptr<ArchiveObject> child;
    std::vector<std::shared_ptr<ArchiveObject>> kids;
};

// Leaf covers the remaining field kinds: a string array, a 16-bit value, a float, a fixed block of
// sizeof tag (6) bytes and a count.
class Leaf : public ArchiveObject {
public:
    static const ArchiveClass& cls();
    const ArchiveClass& archiveClass() const override { return cls(); }
    void save(ArchiveWriter& out) const override
    {
        out.writeStringArray(texts);
        out.writeUInt16(flags);
        out.writeFloat32(scale);
        out.writeBlock(tag, sizeof tag);
        out.writeCount(count);
    }
    void load(ArchiveReader& in) override
    {
        texts = in.readStringArray();
        flags = in.readUInt16();
        scale = in.readFloat32();
        in.readBlock(tag, sizeof tag);
        count = in.readCount();
        // After every field has been read, flags of 0xDEAD make the loader mark the reader failed,
        // reaching the path where an object's own load refuses.
        if (flags == 0xDEAD)
            in.fail(); // a loader's own refusal
    }

    std::vector<std::string> texts;
    std::uint16_t flags = 0;
    float scale = 0;
    char tag[6] = {};
    std::uint32_t count = 0;
};

const ArchiveClass& Node::cls()
{
    static const ArchiveClass c{"CNode", 1, [] { return std::make_unique<Node>(); }};
    return c;
}

const ArchiveClass& Leaf::cls()
{
    static const ArchiveClass c{"CLeaf", 3, [] { return std::make_unique<Leaf>(); }};
    return c;
}

const ArchiveClassRegistry& Node::registry()
{
    // Built once by an immediately invoked lambda; CNothing is listed with no factory, so input
    // naming it reaches the path for a known class that cannot be created.
    static const ArchiveClassRegistry r = [] {
        ArchiveClassRegistry reg;
        reg.add(Node::cls());
        reg.add(Leaf::cls());
        reg.add({"CNothing", 1, nullptr}); // a class that cannot be created
        return reg;
    }();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ArchiveReader in({data, size});
    auto list = in.readObjectList(Node::registry());
    std::vector<std::shared_ptr<ArchiveObject>> more;
    // Single objects follow the list until the input ends or the reader fails; checking ok() keeps
    // a failed reader from looping forever.
    while (in.ok() && !in.atEnd())
        more.push_back(in.readObject(Node::registry()));
    // What was read writes out again.
    ArchiveWriter out;
    // Everything read is written again only to exercise the writer; its output is discarded.
    for (const auto& obj : list)
        out.writeObject(obj.get());
    for (const auto& obj : more)
        out.writeObject(obj.get());
    return 0;
}
