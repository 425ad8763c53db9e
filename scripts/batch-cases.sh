#!/bin/sh
# Writes N (default 100000) generated wage cases as lohn93 CSV to standard output: every period,
# table kind, fund, liability and tax class, child allowances, allowances, wages from pfennigs to
# millions, own taxable and insurable wages, payout adjustments, and one row in five net to gross.
# The same N gives the same file everywhere (its own generator, whole-number arithmetic only).
set -eu
rows=${1:-100000}
awk -v rows="$rows" '
function next_int(n) { seed = (seed * 16807) % 2147483647; return seed % n }
function amount(maxcents,   c) { c = next_int(maxcents); return sprintf("%d.%02d", int(c / 100), c % 100) }
function wage(   k) {
  k = next_int(10)
  if (k == 0) return amount(10000)            # below 100 DM
  if (k <= 6) return amount(1000000)          # up to 10 000 DM
  if (k <= 8) return amount(30000000)         # up to 300 000 DM
  return amount(999999999)                    # up to the field width
}
BEGIN {
  seed = 1993
  print "id,period,periodCount,tableKind,healthFund,pensionInsured,unemploymentInsured,churchTaxLiable,taxClass,childAllowances,periodAllowance,grossWage,taxableWage,insurableWage,payoutAdjustment,grossFromNet"
  for (i = 1; i <= rows; i++) {
    period = next_int(12); period = period < 6 ? 1 : (period < 8 ? 2 : (period < 10 ? 3 : (period < 11 ? 4 : 0)))
    count = (period == 2 || period == 3) ? next_int(100) : ""
    netToGross = next_int(5) == 0
    gross = netToGross ? (next_int(10) == 0 ? wage() : amount(next_int(3) == 0 ? 3000000 : 800000)) : wage()
    if (netToGross && next_int(20) == 0) gross = "-" amount(100000)  # no gross wage pays it
    taxable = next_int(4) == 0 ? amount(int(gross * 100) + 1) : ""
    insurable = next_int(6) == 0 ? amount(1200000) : ""
    children = next_int(3) == 0 ? next_int(25) / 2 : (next_int(2) ? next_int(7) / 2 : 0)
    allowance = next_int(5) == 0 ? amount(60000) : ""
    adjustment = next_int(6) == 0 ? (next_int(2) ? "-" : "") amount(100000) : ""
    printf "C%d,%d,%s,%d,%d,%d,%d,%d,%d,%s,%s,%s,%s,%s,%s,%d\n", i, period, count, 1 + next_int(2), next_int(6),
      next_int(8) != 0, next_int(8) != 0, next_int(3) != 0, next_int(7), children, allowance, gross, taxable,
      insurable, adjustment, netToGross
  }
}'
