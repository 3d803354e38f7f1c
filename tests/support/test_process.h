// What every test program is at its start (tests/support/test_process.cpp).
#pragma once

namespace yarv::test {

// The threads that the process had when the libraries had been initialised and the tests had not begun: 1, its
// own, when no library started threads of its own (-1 when the system does not list them).
int threads_before_main();

}  // namespace yarv::test
