// The process-wide marks of the posts given up on the command zones.
#include "GivenUpPosts.h"

std::atomic<bool> CGivenUpPosts::s_marks[CGivenUpPosts::Zones] = {};

void CGivenUpPosts::ClearAll()
{
    for (auto& mark : s_marks)
        mark.store(false, std::memory_order_release);
}
