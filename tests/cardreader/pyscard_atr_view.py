#!/usr/bin/python3
"""Prints how pyscard takes each answer to reset apart, one line per ATR.

Input (the file named as the only argument): one ATR per line, as hex bytes
separated by blanks. Output, in the same order:

    ok TS T0 TA=.. TB=.. TC=.. TD=.. H=.. END=n TCK=xx|- SUM=ok|bad|-

TA..TD list one entry per group pyscard read, "-" where a character is absent;
H is the historical bytes in hex ("-" for none); END is the number of bytes up
to and including the last historical byte as pyscard counts them; TCK is what
pyscard calls the check character (only an ATR that ends right after it has
one) and SUM whether it completes the exclusive-or. An ATR pyscard refuses
gives "refused" and the reason.
"""

import sys

from smartcard.ATR import ATR


def hex_or_dash(value):
    return "-" if value is None else "%02X" % value


def view(atr_bytes):
    try:
        atr = ATR(atr_bytes)
    except Exception as error:  # pyscard raises whatever it meets
        return "refused %s" % type(error).__name__
    groups = lambda values: ",".join(hex_or_dash(v) for v in values)
    end = 1 + atr.getInterfaceBytesCount() + 1 + atr.K
    history = "".join("%02X" % b for b in atr.getHistoricalBytes()) or "-"
    if atr.hasChecksum:
        checksum = "ok" if atr.checksumOK else "bad"
    else:
        checksum = "-"
    return "ok %02X %02X TA=%s TB=%s TC=%s TD=%s H=%s END=%d TCK=%s SUM=%s" % (
        atr.TS, atr.T0, groups(atr.TA), groups(atr.TB), groups(atr.TC), groups(atr.TD),
        history, end, hex_or_dash(atr.TCK), checksum)


def main():
    with open(sys.argv[1], encoding="ascii") as atrs:
        for line in atrs:
            print(view([int(b, 16) for b in line.split()]))


if __name__ == "__main__":
    main()
