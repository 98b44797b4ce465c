#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MB pages inside [data, data + size)
// with huge pages when they are first touched. A big catalogue fills tens of
// megabytes of fresh memory at once, and faulting it in 4 KB at a time can
// cost more than reading or sorting it. Only advice: where huge pages are not
// offered nothing changes.
void AdviseHugePages(void* data, std::size_t size);
