/* Built without unwind tables: an exception thrown from the callback cannot
   be unwound through this function's frame, as through code compiled that
   way in a library the process loads. */

static volatile int g_calls;

void zemyx_test_call_without_unwind_tables(void (*callback)(void*), void* argument)
{
    callback(argument);
    /* Work after the call keeps this frame on the stack (no tail call). */
    ++g_calls;
}
