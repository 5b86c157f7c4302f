#!/usr/bin/env python3
"""Generates thumb_alu_expected.inc: register and flag results of Thumb data-processing
instructions, measured on a reference ARMv5 core (qemu-arm -cpu arm946 running a plain ARM
Linux program built with arm-none-eabi-gcc).

Each case starts with r0 = A, r1 = B, r2 = C and the flags NZCV, runs one Thumb instruction
and records r0, r1, r2 and NZCV. Run from this folder:  python3 gen_thumb_alu.py
"""
import itertools
import os
import struct
import subprocess
import sys
import tempfile

VALUES = [0x00000000, 0x00000001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0x80000001, 0x0000FFFF]
SHIFTS = [0, 1, 4, 31, 32, 33, 0xFF, 0x100, 0x120, 0x40]
FLAGS = [0x0, 0x2, 0xF, 0x9]  # NZCV nibbles: none, C, all, N+V


def thumb_cases():
    cases = []
    # Shifts by immediate: Rd = r0, Rs = r1.
    for op, name in ((0, "LSL"), (1, "LSR"), (2, "ASR")):
        for n in (0, 1, 5, 31):
            insn = (op << 11) | (n << 6) | (1 << 3) | 0
            for b in VALUES:
                for f in (0x0, 0xF):
                    cases.append((f"{name} #{n}", insn, 0x5A5A5A5A, b, 0, f))
    # Add/subtract register and 3-bit immediate: Rd = r0, Rn = r1, Rm = r2 (or imm).
    for opc, name in ((0, "ADD reg"), (1, "SUB reg")):
        insn = 0x1800 | (opc << 9) | (2 << 6) | (1 << 3) | 0
        for b, c in itertools.product(VALUES, VALUES[:6]):
            cases.append((name, insn, 0, b, c, 0x0))
    for opc, name in ((2, "ADD imm3"), (3, "SUB imm3")):
        for imm in (0, 1, 7):
            insn = 0x1800 | (opc << 9) | (imm << 6) | (1 << 3) | 0
            for b in VALUES:
                for f in (0x0, 0xF):
                    cases.append((f"{name} #{imm}", insn, 0, b, 0, f))
    # 8-bit immediate forms on r0.
    for opc, name in ((0, "MOV imm8"), (1, "CMP imm8"), (2, "ADD imm8"), (3, "SUB imm8")):
        for imm in (0, 1, 0xFF):
            insn = 0x2000 | (opc << 11) | (0 << 8) | imm
            for a in VALUES:
                cases.append((f"{name} #{imm}", insn, a, 0, 0, 0xF if a & 1 else 0x0))
    # Register operations: Rd = r0, Rs = r1.
    alu = ["AND", "EOR", "LSL", "LSR", "ASR", "ADC", "SBC", "ROR", "TST", "NEG", "CMP", "CMN", "ORR", "MUL",
           "BIC", "MVN"]
    for op, name in enumerate(alu):
        insn = 0x4000 | (op << 6) | (1 << 3) | 0
        if name in ("LSL", "LSR", "ASR", "ROR"):
            pairs = itertools.product([0x80000001, 0xFFFFFFFF, 0x12345678, 0x7FFFFFFE], SHIFTS)
            flags = (0x0, 0x2)
        else:
            pairs = itertools.product(VALUES, VALUES)
            flags = (0x0, 0x2) if name in ("ADC", "SBC") else (0x0, 0xF)
        for (a, b), f in itertools.product(list(pairs), flags):
            cases.append((name, insn, a, b, 0, f))
    # Hi-register compare with low registers (CMP r0, r1 through the hi form).
    insn = 0x4500 | (1 << 3) | 0
    for a, b in itertools.product(VALUES, VALUES[:4]):
        cases.append(("CMP hi", insn, a, b, 0, 0x0))
    return cases


def build_program(cases):
    lines = [".syntax unified", ".arch armv5te", ".text", ".global _start", ".arm", "_start:",
             "    ldr r9, =results"]
    for k, (_, insn, a, b, c, f) in enumerate(cases):
        lines += [
            f"    ldr r0, ={a:#x}", f"    ldr r1, ={b:#x}", f"    ldr r2, ={c:#x}",
            f"    ldr r3, ={f << 28:#x}", "    msr cpsr_f, r3",
            f"    adr r3, t{k} + 1", "    bx r3",
            "    .ltorg",
            "    .align 2", ".thumb", f"t{k}:",
            f"    .hword {insn:#06x}", "    mov r8, r8", "    bx pc", "    nop", ".arm",
            "    mrs r3, cpsr", "    stmia r9!, {r0, r1, r2, r3}",
        ]
    size = 16 * len(cases)
    lines += [
        "    mov r0, #1", "    ldr r1, =results", f"    ldr r2, ={size:#x}", "    mov r7, #4", "    svc 0",
        "    mov r0, #0", "    mov r7, #1", "    svc 0", "    .ltorg",
        ".bss", ".align 4", "results:", f"    .space {size}",
    ]
    return "\n".join(lines) + "\n"


def main():
    cases = thumb_cases()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "alu.s")
        exe = os.path.join(tmp, "alu.elf")
        with open(src, "w") as fh:
            fh.write(build_program(cases))
        subprocess.run(["arm-none-eabi-gcc", "-nostdlib", "-static", "-o", exe, src], check=True)
        out = subprocess.run(["qemu-arm", "-cpu", "arm946", exe], check=True, capture_output=True).stdout
    if len(out) != 16 * len(cases):
        sys.exit(f"expected {16 * len(cases)} bytes, got {len(out)}")
    rows = []
    for k, (name, insn, a, b, c, f) in enumerate(cases):
        r0, r1, r2, cpsr = struct.unpack_from("<4I", out, 16 * k)
        rows.append(f'    {{"{name}", {insn:#06x}, {a:#010x}, {b:#010x}, {c:#010x}, {f:#x}, '
                    f'{r0:#010x}, {r1:#010x}, {r2:#010x}, {cpsr >> 28:#x}}},')
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "thumb_alu_expected.inc"), "w") as fh:
        fh.write("// Generated by gen_thumb_alu.py on a reference ARMv5 core; do not edit.\n")
        fh.write("// name, instruction, r0, r1, r2, NZCV in; r0, r1, r2, NZCV out.\n")
        fh.write("\n".join(rows) + "\n")
    print(f"{len(cases)} cases")


if __name__ == "__main__":
    main()
