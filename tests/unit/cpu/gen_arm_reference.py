#!/usr/bin/env python3
"""Generates arm_reference_cases.inc: expected results of ALU, shifter, flag, multiply and DSP
instructions, taken from a real ARMv5TE model (qemu-arm -cpu arm946) running a plain ARM Linux
program built with arm-none-eabi-gcc. Each case sets R0-R3, R5 and NZCV (Q clear), runs one
instruction and records R0, R5 and the CPSR flags.

Usage: gen_arm_reference.py [output.inc]   (needs arm-none-eabi-gcc and qemu-arm)
"""
import os
import struct
import subprocess
import sys
import tempfile

VALUES = [0x00000000, 0x00000001, 0x00000002, 0x0000001F, 0x00000020, 0x00000021, 0x000000FF,
          0x00000100, 0x00007FFF, 0x00008000, 0x0000FFFF, 0x00010000, 0x12345678, 0x3FFFFFFF,
          0x40000000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFF8000, 0xFFFFFFFE, 0xFFFFFFFF]
SHIFTS = [0, 1, 4, 31, 32, 33, 0xFF, 0x100, 0x101, 0xFFFFFF20]
FLAGS = [0x0, 0x2, 0x9, 0xF]  # NZCV nibbles

def cases():
    out = []
    # Shifter operand and carry: immediate amounts (LSR/ASR #32 and RRX included) and register shifts.
    for v in [0x00000001, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x12345678]:
        for f in (0x0, 0x2):
            for sh in ["lsl #0", "lsl #1", "lsl #31", "lsr #1", "lsr #31", "lsr #32", "asr #1", "asr #31",
                       "asr #32", "ror #1", "ror #31", "rrx"]:
                out.append((f"movs r0, r1, {sh}", 0, v, 0, 0, 0, f))
            for kind in ["lsl", "lsr", "asr", "ror"]:
                for s in SHIFTS:
                    out.append((f"movs r0, r1, {kind} r2", 0, v, s, 0, 0, f))
            for imm in ["#0x80", "#0xFF000000", "#0x3FC", "#0x80000000"]:
                out.append((f"ands r0, r1, {imm}", 0, v, 0, 0, 0, f))
    # Arithmetic and logical flags, with every carry-in.
    arith = ["adds r0, r1, r2", "adcs r0, r1, r2", "subs r0, r1, r2", "sbcs r0, r1, r2", "rsbs r0, r1, r2",
             "rscs r0, r1, r2", "cmp r1, r2", "cmn r1, r2", "add r0, r1, r2", "adc r0, r1, r2",
             "sbc r0, r1, r2", "rsc r0, r1, r2"]
    logic = ["ands r0, r1, r2, lsl #1", "eors r0, r1, r2, lsr #1", "orrs r0, r1, r2, asr #1",
             "bics r0, r1, r2, ror #1", "mvns r0, r2, lsl #31", "tst r1, r2, lsr #32", "teq r1, r2, rrx"]
    pick = [0x00000000, 0x00000001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]
    for ins in arith + logic:
        for a in pick:
            for b in pick:
                for f in (0x0, 0x2):
                    out.append((ins, 0, a, b, 0, 0, f))
    # Multiplies (flags keep C and V), long multiplies into R0 (low) and R5 (high).
    muls = ["mul r0, r1, r2", "muls r0, r1, r2", "mla r0, r1, r2, r3", "mlas r0, r1, r2, r3",
            "umull r0, r5, r1, r2", "umulls r0, r5, r1, r2", "smull r0, r5, r1, r2", "smulls r0, r5, r1, r2",
            "umlal r0, r5, r1, r2", "umlals r0, r5, r1, r2", "smlal r0, r5, r1, r2", "smlals r0, r5, r1, r2"]
    mpick = [0x00000000, 0x00000002, 0x0000FFFF, 0x80000000, 0xFFFFFFFF]
    for ins in muls:
        for a in mpick:
            for b in mpick:
                out.append((ins, 0xFFFFFFFF, a, b, 0x80000000, 0x7FFFFFFF, 0xB))
                out.append((ins, 0x00000001, a, b, 0x00000005, 0x00000000, 0x0))
    # DSP extension: saturating arithmetic, halfword multiplies, CLZ (the Q flag starts clear).
    dsp2 = ["qadd r0, r1, r2", "qsub r0, r1, r2", "qdadd r0, r1, r2", "qdsub r0, r1, r2",
            "smulbb r0, r1, r2", "smulbt r0, r1, r2", "smultb r0, r1, r2", "smultt r0, r1, r2",
            "smulwb r0, r1, r2", "smulwt r0, r1, r2"]
    dsp3 = ["smlabb r0, r1, r2, r3", "smlabt r0, r1, r2, r3", "smlatb r0, r1, r2, r3", "smlatt r0, r1, r2, r3",
            "smlawb r0, r1, r2, r3", "smlawt r0, r1, r2, r3"]
    dsp4 = ["smlalbb r0, r5, r1, r2", "smlalbt r0, r5, r1, r2", "smlaltb r0, r5, r1, r2",
            "smlaltt r0, r5, r1, r2"]
    dpick = [0x00000001, 0x00008000, 0x7FFF8000, 0x80000000, 0x7FFFFFFF, 0x40000000, 0xFFFFFFFF]
    for ins in dsp2 + dsp3 + dsp4:
        for a in dpick:
            for b in dpick:
                out.append((ins, 0xFFFFFFFF, a, b, 0x7FFFFFFF, 0x7FFFFFFF, 0x0))
    for ins in dsp3:
        for a in dpick:
            out.append((ins, 0, a, a, 0x40000000, 0, 0x0))
            out.append((ins, 0, a, a, 0x80000000, 0, 0x0))
    for v in VALUES:
        out.append(("clz r0, r1", 0, v, 0, 0, 0, 0x0))
    return out


def build_program(cs):
    lines = [".arch armv5te", ".syntax unified", ".arm", ".text", ".global _start", "_start:",
             "  ldr r8, =results"]
    for n, (ins, r0, r1, r2, r3, r5, f) in enumerate(cs):
        lines += [f"  ldr r0, =0x{r0:08X}", f"  ldr r1, =0x{r1:08X}", f"  ldr r2, =0x{r2:08X}",
                  f"  ldr r3, =0x{r3:08X}", f"  ldr r5, =0x{r5:08X}", f"  msr cpsr_f, #0x{f << 28:08X}",
                  f"case{n}:", f"  {ins}", "  mrs r4, cpsr", f"  ldr r6, =case{n}", "  ldr r6, [r6]",
                  "  stmia r8!, {r0, r4, r5, r6}"]
        if n % 20 == 19:
            lines.append("  b 1f\n  .ltorg\n1:")
    lines += ["  mov r0, #1", "  ldr r1, =results", f"  ldr r2, ={16 * len(cs)}", "  mov r7, #4", "  svc 0",
              "  mov r0, #0", "  mov r7, #1", "  svc 0", ".ltorg", ".bss", "results:", f"  .space {16 * len(cs)}"]
    return "\n".join(lines) + "\n"


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                                   "arm_reference_cases.inc")
    cs = cases()
    with tempfile.TemporaryDirectory() as d:
        src, exe = os.path.join(d, "ref.s"), os.path.join(d, "ref")
        open(src, "w").write(build_program(cs))
        subprocess.run(["arm-none-eabi-gcc", "-nostdlib", "-static", "-o", exe, src], check=True)
        raw = subprocess.run(["qemu-arm", "-cpu", "arm946", exe], check=True, capture_output=True).stdout
    assert len(raw) == 16 * len(cs), "short output from the reference program"
    with open(out_path, "w") as f:
        f.write("// Generated by gen_arm_reference.py from qemu-arm -cpu arm946; do not edit.\n")
        f.write("// {instruction, r0, r1, r2, r3, r5, nzcv in, r0 out, r5 out, cpsr flags out}, text\n")
        for n, c in enumerate(cs):
            r0o, cpsr, r5o, word = struct.unpack_from("<IIII", raw, 16 * n)
            ins, r0, r1, r2, r3, r5, fl = c
            f.write(f"{{0x{word:08X}, 0x{r0:08X}, 0x{r1:08X}, 0x{r2:08X}, 0x{r3:08X}, 0x{r5:08X}, 0x{fl:X}, "
                    f"0x{r0o:08X}, 0x{r5o:08X}, 0x{cpsr & 0xF8000000:08X}, \"{ins}\"}},\n")
    print(f"{len(cs)} cases written to {out_path}")


if __name__ == "__main__":
    main()
