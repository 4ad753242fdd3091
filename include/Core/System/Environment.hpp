#pragma once

namespace Jvx::System {

class String;

// Static gateway to the process and its operating system.
class Environment {
public:
    Environment() = delete;
    // The platform's line break: "\n".
    static String NewLine();
};

} // namespace Jvx::System
