#pragma once
// Something a thread holds around a piece of work (a lock, a thread's
// critical section), given back however the work ends: by the work's own
// way out (Leave), an exception it lets out, or the unwind of the thread's
// cancellation (a stop that outlived its grace), which no count of uncaught
// exceptions shows. Whatever way the thread goes, no other is left waiting
// for what it held.
//
// `Hold` says what is held and how:
//   struct Hold {
//       using Owner = ...;  // what is held, or what giving it back needs
//       static void Take(Owner, const char* file, unsigned line);
//       static void GiveBack(Owner, const char* file, unsigned line);
//   };
// The place (file, line) is the holder's; Leave may name the place of the
// work's exit instead.

// The unwind of a thread's cancellation leaves the frames it passed poisoned
// in the address checker's shadow (the checker clears it only for an
// exception it saw thrown), and the checker's own calls on that stack (its
// hook before an unwind resumes, the thread's end) then report them as an
// overflow. Code that runs on an unwind (a holder giving back what it held)
// calls this first: it clears the shadow of the calling thread's stack.
// Nothing in a build without the address checker.
void Wyx_ClearStackShadowOnUnwind();

template <class Hold>
class WyxHeld {
public:
    using Owner = typename Hold::Owner;

    explicit WyxHeld(Owner owner, const char* file = nullptr, unsigned line = 0)
        : m_owner(owner), m_file(file), m_line(line)
    {
        Hold::Take(m_owner, m_file, m_line);
    }
    ~WyxHeld()
    {
        if (m_held) {
            Wyx_ClearStackShadowOnUnwind();
            Hold::GiveBack(m_owner, m_file, m_line);
        }
    }
    // The work's own way out.
    void Leave() { Leave(m_file, m_line); }
    void Leave(const char* file, unsigned line)
    {
        m_held = false;
        Hold::GiveBack(m_owner, file, line);
    }
    WyxHeld(const WyxHeld&) = delete;
    WyxHeld& operator=(const WyxHeld&) = delete;

private:
    Owner m_owner;
    const char* m_file;
    unsigned m_line;
    bool m_held = true;
};
