#!/usr/bin/env python3
# Independent model of the sound crunch levels 1 to 5, written from the
# format's description; prints the code bytes of the fixed test signals as
# C++ initialisers for tests/sound_codec_test.cpp.
import math

STEP = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80,
        88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
        658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
        3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289,
        16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
IDX2 = [-1, -1, -1, -1, 2, 4, 6, 8] * 2
IDX3 = [-1, 1, -1, 1]
T4 = [-128, -64, -32, -16, -8, -4, -2, 0, 1, 2, 4, 8, 16, 32, 64, 128]
T5 = [-4, -1, 1, 4]
T1 = [0] * 256
for n in range(128):
    T1[128 + n] = math.trunc(32765 * (2 ** (n / 127) - 1))
for n in range(1, 129):
    T1[128 - n] = -math.trunc(32765 * (2 ** (n / 128) - 1))


def clamp(v):
    return max(-32768, min(32767, v))


def enc1(xs):
    p, out = 0, []
    for x in xs:
        best = min((abs(x - p - T1[k]), k) for k in range(256) if -32768 <= p + T1[k] <= 32767)[1]
        p += T1[best]
        out.append(best)
    return out


def enc2(xs):
    p, index, step, out = 0, 0, 7, []
    for x in xs:
        d = x - p
        s = 1 if d < 0 else 0
        m = min(abs(d) * 4 // step, 7)
        code = m + 8 * s
        index += IDX2[code]
        diff = (step * m) >> 2
        p = clamp(p - diff if s else p + diff)
        index = max(0, min(88, index))
        step = STEP[index]
        out.append(code)
    return out


def enc3(xs):
    p, index, step, out = 0, 0, 7, []
    for x in xs:
        d = x - p
        s = 1 if d < 0 else 0
        m = min(abs(d) * 4 // step, 1)
        code = m + 2 * s
        index = max(0, min(88, index + IDX3[code]))
        diff = (step * m) >> 2
        p = clamp(p - diff if s else p + diff)
        step = STEP[index]
        out.append(code)
    return out


def enclog(xs, table, lo, hi):
    p, g, out = 0, 128, []
    for x in xs:
        best = None
        for j, t in enumerate(table):
            if not lo <= g + t <= hi:
                continue
            d = x - p - T1[g + t]
            err = 32767 if d > 32767 else (32768 if d < -32768 else abs(d))
            if best is None or err < best[0]:
                best = (err, j)
        j = best[1]
        g += table[j]
        p = clamp(p + T1[g])
        out.append(j)
    return out


def pack(codes, bits):
    per = 8 // bits
    b = [0] * ((len(codes) + per - 1) // per)
    for i, c in enumerate(codes):
        b[i // per] |= c << (8 - bits * (i % per + 1))
    return b


def place(buf, start_code, codes, bits):
    per = 8 // bits
    for i, c in enumerate(codes):
        at = start_code + i
        shift = 8 - bits * (at % per + 1)
        mask = ((1 << bits) - 1) << shift
        buf[at // per] = (buf[at // per] & ~mask) | (c << shift)


def crunch(level, frames, stereo):
    chans = [[f[c] for f in frames] for c in range(2 if stereo else 1)]
    n = len(frames)
    if level == 1:
        codes = [enc1(ch) for ch in chans]
        return sum(codes, [])
    if level == 2:
        codes = [enc2(ch) for ch in chans]
        if not stereo:
            return pack(codes[0], 4)
        return [(l << 4) | r for l, r in zip(codes[0], codes[1])]
    if level == 3:
        codes = [enc3(ch) for ch in chans]
        if not stereo:
            return pack(codes[0], 2)
        return pack([c for pair in zip(codes[0], codes[1]) for c in pair], 2)
    table, lo, hi, bits = (T4, 0, 255, 4) if level == 4 else (T5, 96, 160, 2)
    codes = [enclog(ch, table, lo, hi) for ch in chans]
    if not stereo:
        return pack(codes[0], bits)
    size = n + (n & 1) if level == 4 else n // 2 + (1 if n % 4 else 0)
    buf = [0] * size
    place(buf, 0, codes[0], bits)
    per = 8 // bits
    place(buf, per * (n // per), codes[1], bits)
    return buf


def signal(n, stereo):
    out = []
    for i in range(n):
        l = int(12000 * math.sin(i * 0.7)) + (i * 2311) % 5000 - 2500
        r = -int(20000 * math.cos(i * 0.31)) if stereo else l
        out.append((clamp(l * 2 if i % 9 == 4 else l), clamp(r)))
    return out


if __name__ == '__main__':
    for level in range(1, 6):
        for stereo, n in ((0, 13), (1, 12), (1, 13), (1, 14), (1, 15)):
            if stereo and level < 4 and n != 13:
                continue
            b = crunch(level, signal(n, stereo), stereo)
            print('{%d, %d, %d, {%s}},' % (level, stereo, n, ', '.join('0x%02X' % v for v in b)))
