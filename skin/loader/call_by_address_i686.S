/* uint32_t vm_call_with_ten_arguments(uintptr_t address, const uint32_t arguments[10]), cdecl.
 *
 * Pushes the ten values (the first one last, so it lies lowest), calls `address` and then sets the
 * stack pointer back from the frame pointer: whether the routine removed its arguments (stdcall),
 * some of them, or none (cdecl), the caller's stack is what it was. The callee-saved registers are
 * kept here too, so a routine that breaks that rule cannot break the caller. */

        .text
        .globl  _vm_call_with_ten_arguments
        .def    _vm_call_with_ten_arguments; .scl 2; .type 32; .endef
_vm_call_with_ten_arguments:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        .cfi_offset %ebx, -12
        .cfi_offset %esi, -16
        .cfi_offset %edi, -20
        movl    12(%ebp), %esi
        /* Align so that the arguments start on a 16-byte boundary: 8 bytes of padding and 40 of
         * arguments keep the alignment made here. */
        andl    $-16, %esp
        subl    $8, %esp
        pushl   36(%esi)
        pushl   32(%esi)
        pushl   28(%esi)
        pushl   24(%esi)
        pushl   20(%esi)
        pushl   16(%esi)
        pushl   12(%esi)
        pushl   8(%esi)
        pushl   4(%esi)
        pushl   (%esi)
        call    *8(%ebp)
        leal    -12(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
