! A small calculation engine that asks its user through Vorlin.dll: the
! design pressure of a straight pipe through VORLIN, then the pipe's
! material through MATSPEC. Run from bin/, it gets the dialog stand-in there,
! which answers from the console (or from RHUN_STANDIN_SCRIPT).
! The engine never reads standard input itself: the dialogs do, and a
! buffered read here would take their answers.
program demo_engine
  use, intrinsic :: iso_c_binding, only: c_int, c_int32_t, c_int64_t, c_float, c_null_char
  use, intrinsic :: iso_fortran_env, only: output_unit
  use vorlin_api, only: VORLIN, MATSPEC
  implicit none

  character(len=1), parameter :: eol = achar(25)
  real, parameter :: outside_diameter = 168.3  ! mm
  real, parameter :: allowable_stress = 138.0  ! MPa
  real, parameter :: default_pressure = 25.0   ! bar

  character(len=80) :: msg(4)
  character(len=80) :: answer
  integer(c_int64_t) :: res
  real :: pressure, thickness
  integer :: ios

  msg(1) = 'Straight pipe under internal pressure' // eol
  write(msg(2), '(a, f0.1, a, f0.1, a)') 'Outside diameter ', outside_diameter, ' mm, allowable stress ', &
    allowable_stress, ' MPa' // eol
  msg(3) = 'Thin-wall thickness t = P * D / (2 * S)' // eol
  write(msg(4), '(a, f0.1, a)') 'Design pressure in bar? (empty: ', default_pressure, ')' // eol
  answer = ''

  res = VORLIN(msg, int(len(msg), c_int), int(size(msg), c_int64_t), answer, int(len(answer), c_int))
  ! A piped answer is not echoed: the blank line keeps the output off the
  ! dialog's prompt line.
  call say('')
  call say('VORLIN result: ' // decimal(res))
  call say('Answer: "' // trim(answer) // '", blank-padded to 80 bytes')

  select case (res)
  case (0)
  case (-1)
    call say('The user asked to abort: the calculation stops here.')
    stop
  case default
    call say('No dialog could be shown; is RhunUtilityWPF.dll beside the engine?')
    error stop 1
  end select

  if (answer == '') then
    pressure = default_pressure
  else
    pressure = 0.0
    read(answer, *, iostat=ios) pressure
    if (ios /= 0 .or. .not. pressure > 0.0) then
      call say('"' // trim(answer) // '" is no positive number of bar; the default is used.')
      pressure = default_pressure
    end if
  end if
  ! bar to MPa: one tenth.
  thickness = (pressure / 10.0) * outside_diameter / (2.0 * allowable_stress)
  call say('Design pressure ' // fixed(pressure, 2) // ' bar: wall thickness ' // fixed(thickness, 3) // ' mm')

  call material(thickness)

contains

  ! Flushed at once, so that it comes out in order with the dialog's own
  ! console output, which is not buffered.
  subroutine say(line)
    character(len=*), intent(in) :: line
    write(output_unit, '(a)') line
    flush(output_unit)
  end subroutine say

  function decimal(n) result(s)
    integer(c_int64_t), intent(in) :: n
    character(len=:), allocatable :: s
    character(len=24) :: buffer
    write(buffer, '(i0)') n
    s = trim(buffer)
  end function decimal

  function fixed(x, digits) result(s)
    real, intent(in) :: x
    integer, intent(in) :: digits
    character(len=:), allocatable :: s
    character(len=32) :: buffer, form
    write(form, '(a, i0, a)') '(f0.', digits, ')'
    write(buffer, form) x
    s = trim(buffer)
  end function fixed

  subroutine material(thickness)
    real, intent(in) :: thickness
    real, parameter :: pi = 3.14159265
    character(len=40) :: mat_name
    character(len=16) :: mat_price, tube_price
    character(len=8) :: den_unit
    integer(c_int32_t) :: mat_num, mat_type, mat_class, mat_chart
    real(c_float) :: mat_cost, mat_den
    real :: inner, mass
    integer :: i

    mat_name = 'CARBON STEEL PIPE, SEAMLESS' // c_null_char
    mat_num = 101
    mat_price = '2.35 per kg' // c_null_char
    tube_price = '3.10 per kg' // c_null_char
    den_unit = 'kg/m3' // c_null_char
    mat_type = 1
    mat_class = 2
    mat_cost = 2.35
    mat_den = 7850.0
    mat_chart = 3

    call MATSPEC(mat_name, int(len(mat_name), c_int), mat_num, mat_price, int(len(mat_price), c_int), tube_price, &
                 int(len(tube_price), c_int), den_unit, int(len(den_unit), c_int), mat_type, mat_class, mat_cost, &
                 mat_den, mat_chart)

    call say('')
    call say('MATSPEC gave back:')
    call say('  MatType  ' // decimal(int(mat_type, c_int64_t)))
    call say('  MatClass ' // decimal(int(mat_class, c_int64_t)))
    call say('  MatCost  ' // fixed(mat_cost, 4))
    call say('  MatDen   ' // fixed(mat_den, 4))
    call say('  MatChart ' // decimal(int(mat_chart, c_int64_t)))
    call say('  MatNum   ' // decimal(int(mat_num, c_int64_t)) // ' (only read)')
    ! The name lies over the start of MatName without a NUL of its own, so
    ! a shorter name leaves the end of the old one behind it.
    do i = 1, len(mat_name)
      if (mat_name(i:i) == c_null_char) mat_name(i:i) = '.'
    end do
    call say('  MatName  [' // mat_name // '] (NUL shown as ".")')

    inner = outside_diameter - 2.0 * thickness
    mass = pi / 4.0 * (outside_diameter**2 - inner**2) * 1.0e-6 * mat_den
    call say('Pipe mass ' // fixed(mass, 2) // ' kg per metre, at a density of ' // fixed(mat_den, 1) // ' kg/m3')
  end subroutine material

end program demo_engine
