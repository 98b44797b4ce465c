#pragma once

namespace platform {

// The system's default alert sound.
void Beep();

// How many times Beep has sounded in this process; tests read it.
int BeepCount();

} // namespace platform
