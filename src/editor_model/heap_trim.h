#pragma once

// Hands the heap's free pages back to the system. A whole-world write (a
// save, a crash backup) makes an entry of every block and its text, then
// frees them; without this the allocator keeps those pages and the Studio
// stays at the write's peak for the rest of the session.
void give_back_free_heap();
