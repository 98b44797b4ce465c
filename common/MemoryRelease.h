#pragma once

// Has every freed block of a megabyte or more go back to the system at once.
// A big catalogue is read, sorted and indexed on worker threads through
// buffers of tens of megabytes; the C library would otherwise keep them in
// the workers' pools, where the rest of the program rarely reuses them, and
// the program would hold them for the rest of its run. To be called before
// any thread starts.
void ReturnLargeBlocksWhenFreed();
