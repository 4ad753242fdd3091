#pragma once
// A cursor over a caller's buffer that writes and reads integers big-endian
// (float and double in host order). Every push is checked against the space
// left and every pop against the bytes left; a failing call throws and
// changes nothing.
#include <string>

namespace ZuqUtils {

class CSerializer {
public:
    CSerializer(unsigned char* buffer, unsigned capacity, unsigned payload);
    virtual ~CSerializer();

    void clear();
    void rewind(unsigned length);
    int forward(unsigned n);

    void push(const void* data, unsigned size);
    void push(const char* text);
    void push(const std::string& text);
    void push(unsigned char value);
    void push(signed char value);
    void push(bool value);
    void push(unsigned short value);
    void push(short value);
    void push(unsigned int value);
    void push(int value);
    void push(unsigned long long value);
    void push(long long value);
    void push(float value);
    void push(double value);

    void pop(void* destination, unsigned size);
    void pop(unsigned size, std::string& text);
    void pop(std::string& text);
    void pop(unsigned char& value);
    void pop(signed char& value);
    void pop(bool& value);
    void pop(unsigned short& value);
    void pop(short& value);
    void pop(unsigned int& value);
    void pop(int& value);
    void pop(unsigned long long& value);
    void pop(long long& value);
    void pop(float& value);
    void pop(double& value);

    unsigned count() const { return m_count; }
    unsigned remaining() const { return m_remaining; }
    const unsigned char* cursor() const { return m_cursor; }

private:
    void reserve(unsigned size) const;
    void available(unsigned size) const;
    void put(const void* data, unsigned size);
    void take(void* destination, unsigned size);
    template <typename T> void pushBE(T value);
    template <typename T> void popBE(T& value);

    unsigned char* m_buffer;
    unsigned m_capacity;
    unsigned char* m_cursor;
    unsigned m_remaining;
    unsigned m_count;
};

} // namespace ZuqUtils
