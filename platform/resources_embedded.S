/* The card atlas JPEGs, carried in the program's read-only data. Each is bracketed by a start
   and an end symbol; resources_embedded.cpp turns the pairs into lengths. */
    .section .rodata
    .balign 16
    .globl vorlane_cereal_rgb_start
    .globl vorlane_cereal_rgb_end
vorlane_cereal_rgb_start:
    .incbin "cereal_rgb.jpg"
vorlane_cereal_rgb_end:

    .balign 16
    .globl vorlane_cereal_mask_start
    .globl vorlane_cereal_mask_end
vorlane_cereal_mask_start:
    .incbin "cereal_mask.jpg"
vorlane_cereal_mask_end:

    .section .note.GNU-stack,"",@progbits
