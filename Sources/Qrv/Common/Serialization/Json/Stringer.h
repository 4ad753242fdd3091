#pragma once

// Streaming JSON writer: builds JSON text call by call into a growing string,
// enforcing the grammar (keys only inside objects, one value per key, every
// object and array closed in order).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stack>
#include <string>

namespace Qrv::Common::Serialization::Json {

class Stringer
{
public:
    // Closes, when it is destroyed, the object it opened. Never throws from its
    // destructor: a scope left with a key awaiting its value, or left after the
    // object was closed by hand, leaves the writer as it is.
    class InternalObjectScope
    {
    public:
        InternalObjectScope(const InternalObjectScope&) = delete;
        InternalObjectScope& operator=(const InternalObjectScope&) = delete;
        InternalObjectScope(InternalObjectScope&& other) noexcept;
        InternalObjectScope& operator=(InternalObjectScope&&) = delete;
        ~InternalObjectScope() noexcept;

        Stringer& GetStringer() { return stringer; }

    private:
        friend class Stringer;
        explicit InternalObjectScope(Stringer& owner);

        Stringer& stringer;
        std::size_t depth;
        bool armed = true;
    };

    // Closes, when it is destroyed, the array it opened (same rules as above).
    class InternalArrayScope
    {
    public:
        InternalArrayScope(const InternalArrayScope&) = delete;
        InternalArrayScope& operator=(const InternalArrayScope&) = delete;
        InternalArrayScope(InternalArrayScope&& other) noexcept;
        InternalArrayScope& operator=(InternalArrayScope&&) = delete;
        ~InternalArrayScope() noexcept;

        Stringer& GetStringer() { return stringer; }

    private:
        friend class Stringer;
        explicit InternalArrayScope(Stringer& owner);

        Stringer& stringer;
        std::size_t depth;
        bool armed = true;
    };

    Stringer();
    explicit Stringer(std::shared_ptr<std::string> buffer);
    Stringer(const Stringer&) = default;
    Stringer(Stringer&&) noexcept = default;
    Stringer& operator=(const Stringer&) = default;
    Stringer& operator=(Stringer&&) noexcept = default;
    ~Stringer() = default;

    static Stringer PrettyStringer();

    const std::string& ToString() const { return *buffer; }
    std::shared_ptr<std::string> Buffer() const { return buffer; }

    Stringer& Object();
    Stringer& Array();
    Stringer& CloseObject();
    Stringer& CloseArray();

    Stringer& Key(const char* name);
    Stringer& Key(const std::string& name);

    Stringer& Value(bool value);
    Stringer& Value(std::int32_t value);
    Stringer& Value(double value);
    Stringer& Value(const char* value);
    Stringer& Value(const std::string& value);
    Stringer& NullValue();

    InternalObjectScope ObjectScope();
    InternalObjectScope ObjectScope(const char* key);
    InternalArrayScope ArrayScope();
    InternalArrayScope ArrayScope(const char* key);

    void ThrowIfInconsistent() const;

private:
    struct LevelState
    {
        bool empty;
        bool isObject;
        bool needsValue;
    };

    void ThrowIfInvalidState() const;
    void EscapedString(const char* text);
    void EscapedString(const char* text, std::size_t size);
    void NewLine();
    void Indent(std::size_t count);
    LevelState& CurrentLevelState();
    Stringer& KeyBytes(const char* name, std::size_t size);
    Stringer& StringValue(const char* text, std::size_t size);
    Stringer& Open(bool isObject);
    Stringer& Close(bool isObject);
    void BeginValue();
    void EndValue();

    std::shared_ptr<std::string> buffer;
    std::stack<LevelState, std::deque<LevelState>> states;
    bool prettyPrint = false;
};

} // namespace Qrv::Common::Serialization::Json
