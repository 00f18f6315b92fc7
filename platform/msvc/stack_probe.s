# __chkstk for 32-bit code in this ABI: the compiler calls it, with the size in EAX, to make
# room for a frame of a page (4 KiB) or more. It touches each page from the top of the stack
# downwards, so that the guard page grows the stack in order, then moves ESP down by EAX and
# returns with EAX and ECX as they were.
# The object registers no exception handler: it is marked SafeSEH-compatible (@feat.00 bit 0).
    .def    @feat.00
    .scl    3
    .type   0
    .endef
    .globl  @feat.00
    .set    @feat.00, 1

    .text
    .globl __chkstk
    .p2align 4
__chkstk:
    pushl   %ecx
    leal    8(%esp), %ecx          # ESP of the caller, before its call
    pushl   %eax
1:  cmpl    $0x1000, %eax
    jb      2f
    subl    $0x1000, %ecx
    testl   %ecx, (%ecx)           # touch the next page down
    subl    $0x1000, %eax
    jmp     1b
2:  subl    %eax, %ecx
    testl   %ecx, (%ecx)
    movl    %esp, %eax             # -> saved EAX, saved ECX, return address
    movl    %ecx, %esp             # the new top of the stack
    pushl   8(%eax)                # the return address
    movl    4(%eax), %ecx
    movl    (%eax), %eax
    ret
