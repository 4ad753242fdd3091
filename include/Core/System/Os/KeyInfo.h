#pragma once
// Key table of the console and the decoder that turns the bytes of one key
// press into a key code, a character and modifiers. Pure: no terminal I/O.

#include <map>
#include <string>

namespace Jvx::Os {

class KeyInfo
{
public:
    struct KeyKeyChar
    {
        int Key;
        int KeyChar; // 0 for keys without a character
    };

    // Sequence text (escape bytes written as "^[") to key; filled once.
    static std::map<std::string, KeyKeyChar> const& keys();
    static void InitKeys();

    // The bytes with every escape byte (27) written as the two characters "^[".
    static std::string SequenceText(unsigned char const* bytes, int count);

    // Decodes one key press. False for an escape followed by more than one
    // byte that the table does not know: the outputs are then key 0,
    // character 0 and no modifiers, and the caller reports the sequence.
    static bool Decode(unsigned char const* bytes, int count, int* keyChar, int* key, bool* alt,
                       bool* shift, bool* control);
};

} // namespace Jvx::Os
