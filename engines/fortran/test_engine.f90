! An engine that drives Vorlin.dll against the scripted dialog stand-in.
! Each dialog call takes the next line of test_engine_script.jsonl (named by
! RHUN_STANDIN_SCRIPT), so the calls below must stay in the script's order.
! Every result and every byte the library hands back is checked, and at the
! end the stand-in's log (RHUN_STANDIN_LOG) shows what the dialogs were given.
! The first wrong value stops the run with an error that names it.
program vorlin_test_engine
  use, intrinsic :: iso_c_binding, only: c_int, c_int32_t, c_int64_t, c_float, c_null_char
  use, intrinsic :: iso_fortran_env, only: output_unit
  use vorlin_api, only: VORLIN, MATSPEC
  implicit none

  integer, parameter :: width = 80
  integer, parameter :: max_calls = 32
  character(len=1), parameter :: eol = achar(25), drop = achar(3), nul = c_null_char, lf = achar(10)
  ! Lies right after the 80 answer bytes; no call may write it.
  character(len=*), parameter :: guard = '#guard#guard#guard#'
  ! The answer buffer before each call: not blanks, so that the padding is
  ! seen to be written, and matching no answer of the script.
  character(len=width), parameter :: before = repeat('~^', width / 2)

  ! One stand-in log line as a pattern: '*' stands for any run of
  ! characters (a float's decimal rendering, which is the JSON library's
  ! business; its bit pattern is matched exactly).
  type :: logged_call
    character(len=:), allocatable :: pattern
  end type logged_call

  ! One more line than any prompt may show, to see that the count is obeyed.
  character(len=width) :: msg(11)
  character(len=width + len(guard)) :: out
  type(logged_call) :: calls(max_calls)
  integer :: ncalls = 0
  character(len=:), allocatable :: log_path
  character(len=:), allocatable :: text
  integer(c_int64_t) :: res
  integer :: i

  call setup()

  ! A three-line prompt answered normally. Line 2 has no end code, so all of
  ! its 80 bytes count, less the NUL and the code 3 that are dropped.
  call clear_msg()
  msg(1) = 'Pipe wall thickness' // eol
  msg(2) = 'Material: carbon steel' // nul // ', corrosion allowance' // drop // ' 1.5 mm'
  msg(3) = 'Design pressure in bar?' // eol // 'past the end code'
  res = ask(3_c_int64_t)
  call expect_result('three-line prompt', res, 0_c_int64_t)
  call expect_answer('three-line prompt', '12.5')
  call expect_prompt('Pipe wall thickness' // lf // pad('Material: carbon steel, corrosion allowance 1.5 mm', 78) &
                     // lf // 'Design pressure in bar?', .false.)

  ! The dialog sets the abort flag: -1 in all 64 bits, the answer written.
  call one_line('Stop the calculation?')
  res = ask(1_c_int64_t)
  call expect_result('prompt that sets the abort flag', res, -1_c_int64_t)
  call expect_answer('prompt that sets the abort flag', 'stopping')
  call expect_prompt('Stop the calculation?', .false.)

  ! The next dialog gets the flag and keeps it.
  call one_line('Still stopping?')
  res = ask(1_c_int64_t)
  call expect_result('prompt that keeps the abort flag', res, -1_c_int64_t)
  call expect_answer('prompt that keeps the abort flag', 'still stopping')
  call expect_prompt('Still stopping?', .true.)

  ! And one clears it.
  call one_line('Carry on after all?')
  res = ask(1_c_int64_t)
  call expect_result('prompt that clears the abort flag', res, 0_c_int64_t)
  call expect_answer('prompt that clears the abort flag', 'carry on')
  call expect_prompt('Carry on after all?', .true.)

  ! A dialog that throws: result 1, the engine's buffer as it was.
  call one_line('This dialog fails')
  res = ask(1_c_int64_t)
  call expect_result('dialog that throws', res, 1_c_int64_t)
  call expect_answer('dialog that throws', before)
  call expect_prompt('This dialog fails', .false.)

  ! An answer longer than the buffer: its first 80 bytes.
  call one_line('Long answer')
  res = ask(1_c_int64_t)
  call expect_result('long answer', res, 0_c_int64_t)
  call expect_answer('long answer', repeat('0123456789', 8))
  call expect_prompt('Long answer', .false.)

  ! The answer ends at its first NUL: the bytes after it are not copied.
  call one_line('Answer with a NUL')
  res = ask(1_c_int64_t)
  call expect_result('answer with a NUL', res, 0_c_int64_t)
  call expect_answer('answer with a NUL', 'a')
  call expect_prompt('Answer with a NUL', .false.)

  ! A count above 10 shows 10 lines; the 11th is not read.
  do i = 1, 11
    write(msg(i), '(a, i2.2, a)') 'Line ', i, eol
  end do
  res = ask(11_c_int64_t)
  call expect_result('count of 11', res, 0_c_int64_t)
  call expect_answer('count of 11', 'ten lines')
  text = 'Line 01'
  do i = 2, 10
    text = text // lf // 'Line ' // achar(iachar('0') + i / 10) // achar(iachar('0') + mod(i, 10))
  end do
  call expect_prompt(text, .false.)

  ! Ten full lines make 809 characters; the dialog gets the first 320.
  do i = 1, 10
    msg(i) = repeat(achar(iachar('A') + i - 1), width)
  end do
  res = ask(10_c_int64_t)
  call expect_result('prompt longer than 320 characters', res, 0_c_int64_t)
  call expect_answer('prompt longer than 320 characters', 'cut')
  call expect_prompt(repeat('A', 80) // lf // repeat('B', 80) // lf // repeat('C', 80) // lf // repeat('D', 77), &
                     .false.)

  ! A negative count shows one line.
  call clear_msg()
  msg(1) = 'Only this line' // eol
  msg(2) = 'Not this one' // eol
  res = ask(-4_c_int64_t)
  call expect_result('negative count', res, 0_c_int64_t)
  call expect_answer('negative count', 'one line')
  call expect_prompt('Only this line', .false.)

  ! A count of 0 shows an empty prompt; an empty answer is all blanks.
  res = ask(0_c_int64_t)
  call expect_result('count of 0', res, 0_c_int64_t)
  call expect_answer('count of 0', '')
  call expect_prompt('', .false.)

  ! A dialog that throws while the flag is set leaves the flag set.
  call one_line('Stop again?')
  res = ask(1_c_int64_t)
  call expect_result('second prompt that sets the abort flag', res, -1_c_int64_t)
  call expect_answer('second prompt that sets the abort flag', 'stop again')
  call expect_prompt('Stop again?', .false.)

  call one_line('This dialog fails too')
  res = ask(1_c_int64_t)
  call expect_result('dialog that throws with the flag set', res, 1_c_int64_t)
  call expect_answer('dialog that throws with the flag set', before)
  call expect_prompt('This dialog fails too', .true.)

  call one_line('Flag still set?')
  res = ask(1_c_int64_t)
  call expect_result('prompt after the failed one', res, -1_c_int64_t)
  call expect_answer('prompt after the failed one', 'flag kept')
  call expect_prompt('Flag still set?', .true.)

  call one_line('Done?')
  res = ask(1_c_int64_t)
  call expect_result('prompt that clears the flag again', res, 0_c_int64_t)
  call expect_answer('prompt that clears the flag again', 'done')
  call expect_prompt('Done?', .true.)

  call material_dialog()

  call check_log()
  write(output_unit, '(a, i0, a)') 'vorlin_test_engine: all checks passed (', ncalls, ' dialog calls)'

contains

  subroutine setup()
    integer :: unit, ios
    if (environment('RHUN_STANDIN_SCRIPT') == '') &
      call fail('RHUN_STANDIN_SCRIPT is not set; without the script the stand-in would wait for the console')
    log_path = environment('RHUN_STANDIN_LOG')
    ! The stand-in appends, so a log from an earlier run must go first.
    if (log_path /= '') then
      open(newunit=unit, file=log_path, status='old', iostat=ios)
      if (ios == 0) close(unit, status='delete')
    end if
  end subroutine setup

  function environment(name) result(value)
    character(len=*), intent(in) :: name
    character(len=:), allocatable :: value
    integer :: n, status
    call get_environment_variable(name, length=n, status=status)
    if (status /= 0) n = 0
    allocate(character(len=n) :: value)
    if (n > 0) call get_environment_variable(name, value)
  end function environment

  subroutine clear_msg()
    msg = 'a line past the count' // eol
  end subroutine clear_msg

  subroutine one_line(line)
    character(len=*), intent(in) :: line
    call clear_msg()
    msg(1) = line // eol
  end subroutine one_line

  ! `s` blank-padded (or cut) to n characters.
  function pad(s, n) result(r)
    character(len=*), intent(in) :: s
    integer, intent(in) :: n
    character(len=n) :: r
    r = s
  end function pad

  function ask(count) result(r)
    integer(c_int64_t), intent(in) :: count
    integer(c_int64_t) :: r
    out = before // guard
    r = VORLIN(msg, int(width, c_int), count, out, int(width, c_int))
  end function ask

  subroutine fail(what)
    character(len=*), intent(in) :: what
    flush(output_unit)
    error stop 'vorlin_test_engine: ' // what
  end subroutine fail

  function decimal(n) result(s)
    integer(c_int64_t), intent(in) :: n
    character(len=:), allocatable :: s
    character(len=24) :: buffer
    write(buffer, '(i0)') n
    s = trim(buffer)
  end function decimal

  ! Bytes outside blank to tilde shown as '.', for messages.
  function shown(s) result(r)
    character(len=*), intent(in) :: s
    character(len=len(s)) :: r
    integer :: i
    do i = 1, len(s)
      r(i:i) = s(i:i)
      if (ichar(s(i:i)) < 32 .or. ichar(s(i:i)) > 126) r(i:i) = '.'
    end do
  end function shown

  subroutine expect_result(what, got, want)
    character(len=*), intent(in) :: what
    integer(c_int64_t), intent(in) :: got, want
    character(len=16) :: hex
    if (got == want) return
    write(hex, '(z16.16)') got
    call fail(what // ': result ' // decimal(got) // ' (hex ' // hex // '), expected ' // decimal(want))
  end subroutine expect_result

  subroutine expect_bytes(what, got, want)
    character(len=*), intent(in) :: what, got, want
    integer :: i
    if (len(got) /= len(want)) call fail(what // ': the test compares texts of different lengths')
    do i = 1, len(want)
      if (got(i:i) /= want(i:i)) &
        call fail(what // ': byte ' // decimal(int(i, c_int64_t)) // ' is ' // decimal(int(ichar(got(i:i)), c_int64_t)) &
                  // ', expected ' // decimal(int(ichar(want(i:i)), c_int64_t)) // '; got "' // shown(got) &
                  // '", expected "' // shown(want) // '"')
    end do
  end subroutine expect_bytes

  ! The 80 answer bytes (`want` blank-padded) and the guard after them.
  subroutine expect_answer(what, want)
    character(len=*), intent(in) :: what, want
    call expect_bytes(what // ', answer', out(1:width), pad(want, width))
    call expect_bytes(what // ', bytes after the 80 of the answer', out(width + 1:), guard)
  end subroutine expect_answer

  ! A text as the stand-in's log writes it; the test's texts hold nothing
  ! else that JSON escapes.
  function json(s) result(r)
    character(len=*), intent(in) :: s
    character(len=:), allocatable :: r
    integer :: i
    r = ''
    do i = 1, len(s)
      select case (s(i:i))
      case (lf)
        r = r // '\n'
      case ('"', '\')
        r = r // '\' // s(i:i)
      case default
        r = r // s(i:i)
      end select
    end do
  end function json

  subroutine expect_call(pattern)
    character(len=*), intent(in) :: pattern
    if (ncalls == max_calls) call fail('more dialog calls than the test keeps track of')
    ncalls = ncalls + 1
    calls(ncalls)%pattern = pattern
  end subroutine expect_call

  ! Whether `s` matches `pattern`, in which '*' matches any run of
  ! characters; on a mismatch the last '*' takes one more character.
  logical function matches(s, pattern)
    character(len=*), intent(in) :: s, pattern
    integer :: i, p, star, mark
    i = 1
    p = 1
    star = 0
    mark = 0
    matches = .false.
    do while (i <= len(s))
      if (p <= len(pattern)) then
        if (pattern(p:p) == '*') then
          star = p
          mark = i
          p = p + 1
          cycle
        else if (pattern(p:p) == s(i:i)) then
          i = i + 1
          p = p + 1
          cycle
        end if
      end if
      if (star == 0) return
      p = star + 1
      mark = mark + 1
      i = mark
    end do
    do while (p <= len(pattern))
      if (pattern(p:p) /= '*') return
      p = p + 1
    end do
    matches = .true.
  end function matches

  ! The prompt dialog got `text` and the abort flag `abort_in`.
  subroutine expect_prompt(text, abort_in)
    character(len=*), intent(in) :: text
    logical, intent(in) :: abort_in
    character(len=5) :: flag
    flag = 'false'
    if (abort_in) flag = 'true'
    call expect_call('{"method":"GetQuelmEdit","text":"' // json(text) // '","abort":' // trim(flag) // '}')
  end subroutine expect_prompt

  subroutine check_log()
    character(len=4096) :: line
    character(len=:), allocatable :: got, context
    integer :: unit, ios, n
    if (log_path == '') then
      write(output_unit, '(a)') 'vorlin_test_engine: RHUN_STANDIN_LOG is not set; the dialogs'' input is not checked'
      return
    end if
    open(newunit=unit, file=log_path, status='old', action='read', iostat=ios)
    if (ios /= 0) call fail('cannot read the stand-in log "' // log_path // '"')
    n = 0
    do
      read(unit, '(a)', iostat=ios) line
      if (ios /= 0) exit
      n = n + 1
      if (n > ncalls) cycle
      got = trim(line)
      if (len(got) == len(line)) call fail('a line of the stand-in log is longer than the test reads')
      context = 'dialog call ' // decimal(int(n, c_int64_t)) // ' got ' // got // ', expected '
      if (.not. matches(got, calls(n)%pattern)) call fail(context // calls(n)%pattern)
    end do
    close(unit)
    if (n /= ncalls) call fail('the stand-in log has ' // decimal(int(n, c_int64_t)) // ' lines for ' &
                               // decimal(int(ncalls, c_int64_t)) // ' dialog calls')
  end subroutine check_log

  ! The five values, MatNum and the whole of MatName after a MATSPEC call.
  subroutine expect_material(what, name, num, mtype, mclass, cost, den, chart, want_name, want_num, want_type, &
                             want_class, want_cost, want_den, want_chart)
    character(len=*), intent(in) :: what, name, want_name
    integer(c_int32_t), intent(in) :: num, mtype, mclass, chart, want_num, want_type, want_class, want_chart
    real(c_float), intent(in) :: cost, den, want_cost, want_den
    call expect_int(what // ', MatType', mtype, want_type)
    call expect_int(what // ', MatClass', mclass, want_class)
    call expect_real(what // ', MatCost', cost, want_cost)
    call expect_real(what // ', MatDen', den, want_den)
    call expect_int(what // ', MatChart', chart, want_chart)
    call expect_int(what // ', MatNum', num, want_num)
    call expect_bytes(what // ', MatName', name, want_name)
  end subroutine expect_material

  subroutine expect_int(what, got, want)
    character(len=*), intent(in) :: what
    integer(c_int32_t), intent(in) :: got, want
    if (got /= want) call fail(what // ' is ' // decimal(int(got, c_int64_t)) // ', expected ' &
                               // decimal(int(want, c_int64_t)))
  end subroutine expect_int

  ! Bit for bit: the value must come back exactly as the dialog set it.
  subroutine expect_real(what, got, want)
    character(len=*), intent(in) :: what
    real(c_float), intent(in) :: got, want
    character(len=40) :: g, w
    if (transfer(got, 0_c_int32_t) == transfer(want, 0_c_int32_t)) return
    write(g, '(es15.8, " (hex ", z8.8, ")")') got, transfer(got, 0_c_int32_t)
    write(w, '(es15.8, " (hex ", z8.8, ")")') want, transfer(want, 0_c_int32_t)
    call fail(what // ' is ' // trim(adjustl(g)) // ', expected ' // trim(adjustl(w)))
  end subroutine expect_real

  ! The GetQuelmMatSpec log line for what the dialog was given.
  function material_call(name, num, price, tube, unit, mtype, mclass, cost, den, chart) result(r)
    character(len=*), intent(in) :: name, price, tube, unit
    integer(c_int32_t), intent(in) :: num, mtype, mclass, chart
    real(c_float), intent(in) :: cost, den
    character(len=:), allocatable :: r
    r = '{"method":"GetQuelmMatSpec","MatName":"' // json(name) // '","MatNum":' // decimal(int(num, c_int64_t)) &
        // ',"MatPrice":"' // json(price) // '","TubePrice":"' // json(tube) // '","MatDenUnit":"' // json(unit) &
        // '","MatType":' // decimal(int(mtype, c_int64_t)) // ',"MatClass":' // decimal(int(mclass, c_int64_t)) &
        // ',"MatCost":*,"MatCostBits":' // bits(cost) // ',"MatDen":*,"MatDenBits":' // bits(den) &
        // ',"MatChart":' // decimal(int(chart, c_int64_t)) // '}'
  end function material_call

  ! A float's bit pattern as an unsigned decimal.
  function bits(x) result(s)
    real(c_float), intent(in) :: x
    character(len=:), allocatable :: s
    integer(c_int64_t) :: n
    n = int(transfer(x, 0_c_int32_t), c_int64_t)
    if (n < 0) n = n + 4294967296_c_int64_t
    s = decimal(n)
  end function bits

  subroutine material_dialog()
    character(len=40) :: mat_name, name_before
    character(len=16) :: mat_price, tube_price
    character(len=8) :: den_unit
    ! volatile: MatNum is only read, and the check must not be folded away.
    integer(c_int32_t), volatile :: mat_num
    integer(c_int32_t) :: mat_type, mat_class, mat_chart
    real(c_float) :: mat_cost, mat_den

    ! All five values from the dialog; a shorter name lies over the start
    ! of MatName and the rest, NUL included, stays.
    mat_name = 'CARBON STEEL GRADE 7' // nul // 'tail'
    name_before = mat_name
    mat_num = 17
    mat_price = '12.50' // nul
    tube_price = '14.20' // nul
    den_unit = 'kg/m3' // nul
    mat_type = 1
    mat_class = 4
    mat_cost = 2.5
    mat_den = 7850.0
    mat_chart = 7
    call MATSPEC(mat_name, int(len(mat_name), c_int), mat_num, mat_price, int(len(mat_price), c_int), tube_price, &
                 int(len(tube_price), c_int), den_unit, int(len(den_unit), c_int), mat_type, mat_class, mat_cost, &
                 mat_den, mat_chart)
    call expect_material('material dialog', mat_name, mat_num, mat_type, mat_class, mat_cost, mat_den, mat_chart, &
                         'SS 316L' // name_before(8:), 17_c_int32_t, 3_c_int32_t, 2_c_int32_t, 4.75_c_float, &
                         7990.0_c_float, 12_c_int32_t)
    call expect_call(material_call('CARBON STEEL GRADE 7', 17_c_int32_t, '12.50', '14.20', 'kg/m3', 1_c_int32_t, &
                                   4_c_int32_t, 2.5_c_float, 7850.0_c_float, 7_c_int32_t))

    ! The dialog keeps the values that came in and gives a name longer than
    ! nMatName: its first nMatName bytes are copied, no byte after them.
    mat_name = 'NICKEL' // nul // 'bytes past nMatName'
    name_before = mat_name
    mat_num = -3
    mat_price = 'n/a' // nul
    tube_price = '31.00' // nul
    den_unit = 'g/cm3' // nul
    mat_type = 5
    mat_class = 6
    mat_cost = 1.25
    mat_den = 8.5
    mat_chart = 9
    call MATSPEC(mat_name, 12_c_int, mat_num, mat_price, int(len(mat_price), c_int), tube_price, &
                 int(len(tube_price), c_int), den_unit, int(len(den_unit), c_int), mat_type, mat_class, mat_cost, &
                 mat_den, mat_chart)
    call expect_material('material dialog keeping the values', mat_name, mat_num, mat_type, mat_class, mat_cost, &
                         mat_den, mat_chart, 'NICKEL ALLOY' // name_before(13:), -3_c_int32_t, 5_c_int32_t, &
                         6_c_int32_t, 1.25_c_float, 8.5_c_float, 9_c_int32_t)
    call expect_call(material_call('NICKEL', -3_c_int32_t, 'n/a', '31.00', 'g/cm3', 5_c_int32_t, 6_c_int32_t, &
                                   1.25_c_float, 8.5_c_float, 9_c_int32_t))

    ! A dialog that throws: every argument as it was. The name needs its
    ! NUL again, the copy above wrote over it.
    mat_name = 'NICKEL ALLOY' // nul // 'after the NUL'
    name_before = mat_name
    call MATSPEC(mat_name, int(len(mat_name), c_int), mat_num, mat_price, int(len(mat_price), c_int), tube_price, &
                 int(len(tube_price), c_int), den_unit, int(len(den_unit), c_int), mat_type, mat_class, mat_cost, &
                 mat_den, mat_chart)
    call expect_material('material dialog that throws', mat_name, mat_num, mat_type, mat_class, mat_cost, mat_den, &
                         mat_chart, name_before, -3_c_int32_t, 5_c_int32_t, 6_c_int32_t, 1.25_c_float, 8.5_c_float, &
                         9_c_int32_t)
    call expect_call(material_call('NICKEL ALLOY', -3_c_int32_t, 'n/a', '31.00', 'g/cm3', 5_c_int32_t, &
                                   6_c_int32_t, 1.25_c_float, 8.5_c_float, 9_c_int32_t))
  end subroutine material_dialog

end program vorlin_test_engine
