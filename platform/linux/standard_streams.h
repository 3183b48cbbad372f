#pragma once
// Standard input, output and error of a process that may have been started with them closed.

namespace platform::linux_impl {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no descriptor opened
// later (the X connection above all) takes its number and receives what is meant for the stream.
// Called first thing in main, before anything opens a descriptor.
void guardStandardDescriptors();

}  // namespace platform::linux_impl
